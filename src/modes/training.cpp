// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class Training : public Screen {
public:
    explicit Training(Desktop& d) : Screen(d, {{"trng", 3825, 3000, 4065, 3345, kFace}, {}}) {}
};
}  // namespace

void addTraining(Desktop& desk) { desk.add<Training>(); }

}  // namespace vl
