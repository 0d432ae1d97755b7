// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class Info : public Screen {
public:
    explicit Info(Desktop& d) : Screen(d, {{"info", 2295, 1245, 7500, 3225, kFace}, {}}) {}
};
}  // namespace

void addInfo(Desktop& desk) { desk.add<Info>(); }

}  // namespace vl
