// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class TitleMenu : public Screen {
public:
    explicit TitleMenu(Desktop& d) : Screen(d, {{"main", 3060, 2745, 5910, 3750, kFace}, {}}) {}
};
}  // namespace

void addTitleMenu(Desktop& desk) { desk.add<TitleMenu>(); }

}  // namespace vl
