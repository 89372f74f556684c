/*
 * Turns a type's mangled runtime name into readable text with the Itanium ABI demangler.
 */
#include "platform/ClassName.h"

#include <cxxabi.h>

#include <cstdlib>

namespace platform {

QString className(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // Falls back to the raw mangled name when demangling fails.
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
    std::free(demangled);
    return name;
}

} // namespace platform
