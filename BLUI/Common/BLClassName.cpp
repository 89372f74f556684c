/*
 * Forwards to platform::className to get the demangled name of a type.
 */
#include "BLUI/Common/BLClassName.h"

#include "platform/ClassName.h"

QString BLClassName(const std::type_info& type)
{
    return platform::className(type);
}
