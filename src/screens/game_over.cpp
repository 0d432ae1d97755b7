// PLACEHOLDER: window only, no controls or handlers yet; replaced when this screen is built.
#include "runtime/desktop.h"
#include "shell/registry.h"

namespace vl {

namespace {
class GameOver : public Screen {
public:
    explicit GameOver(Desktop& d) : Screen(d, {{"gameover", 3315, 2745, 5415, 3225, kBlack}, {}}) {}
};
}  // namespace

void addGameOver(Desktop& desk) { desk.add<GameOver>(); }

}  // namespace vl
