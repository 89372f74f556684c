#pragma once
// The readable (demangled) name of a C++ type: how screens, cells and the
// automation channel name classes.
#include <QString>

#include <typeinfo>

namespace platform {

QString className(const std::type_info& type);

} // namespace platform
