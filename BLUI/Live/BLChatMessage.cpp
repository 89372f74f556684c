#include "BLUI/Live/BLChatMessage.h"

// The stored chat line's keys are not settled; until they are, a record
// made from one stays empty rather than guessing.
BLChatMessage::BLChatMessage(const QJsonObject&) {}
