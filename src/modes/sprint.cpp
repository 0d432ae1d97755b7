// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class Sprint : public Screen {
public:
    explicit Sprint(Desktop& d) : Screen(d, {{"zevoruvi", 4845, 2745, 3300, 4065, kFace}, {}}) {}
};
}  // namespace

void addSprint(Desktop& desk) { desk.add<Sprint>(); }

}  // namespace vl
