// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class ScoreScreen : public Screen {
public:
    explicit ScoreScreen(Desktop& d) : Screen(d, {{"yscore", 3060, 3255, 5415, 2535, kFace}, {}}) {}
};
}  // namespace

void addScoreScreen(Desktop& desk) { desk.add<ScoreScreen>(); }

}  // namespace vl
