// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class ModeSelect : public Screen {
public:
    explicit ModeSelect(Desktop& d) : Screen(d, {{"gemenu", 3060, 2505, 5745, 2940, kFace}, {}}) {}
};
}  // namespace

void addModeSelect(Desktop& desk) { desk.add<ModeSelect>(); }

}  // namespace vl
