#pragma once
// The readable (demangled) name of a C++ type, as screens report it to
// analytics and cells use it as their reuse identifier.
#include <QString>

#include <typeinfo>

QString BLClassName(const std::type_info& type);
