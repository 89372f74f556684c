#include "BLUI/Shell/BLSetUserInfoForFirstViewController.h"
