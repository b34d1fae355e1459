#include "dialer/dialer.hpp"

namespace zv {

void dialer(Services&, MenuState&, const SettingsValues&, const DerivedSettings&) {}

}  // namespace zv
