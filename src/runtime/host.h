// Everything a handler needs from outside the game goes through Host, so the
// headless host can fake it and a test can see what was asked.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "types.h"

namespace vl {

class Screen;
class Control;
namespace history {
struct Game;
}

// The embedded web view of the information screen.
class WebView {
public:
    virtual ~WebView() = default;
    // Starts loading and returns at once; false when the address cannot be taken.
    virtual bool navigate(const std::string& address) = 0;
    virtual bool busy() const = 0;
    virtual std::string locationName() const = 0;  // title of the page shown
    virtual std::string locationUrl() const = 0;   // address of the page shown
};

namespace history {
struct Stats;  // what the statistics screen reads back
}

class Host {
public:
    virtual ~Host() = default;

    // Time of day as HH:MM:SS, 24-hour clock.
    virtual std::string timeOfDay() = 0;
    // Reseeds the random source from the clock.
    virtual void randomize() = 0;
    // One draw, uniform in [0, 1).
    virtual double rnd() = 0;

    // Folder that holds the executable; data files live there.
    virtual std::string programDir() = 0;
    // The player's own data folder for the game; empty when the player has none. Which of
    // the two folders keeps the scores is the score files' rule (scores/score_folder.h).
    virtual std::string userDataDir() = 0;
    // True when the file is a picture the host can show, or one it is still decoding
    // (it shows the back colour until the picture arrives).
    virtual bool loadPicture(const std::string& path) = 0;

    // How far a score store got, told by its writer as it goes, so the line about a store the
    // program's end could not wait for says what is known. Any thread may read it.
    class StoreProgress {
    public:
        // Stored: the file holds it (what follows only makes that last through a power cut).
        enum Stage { Looking, Writing, Renaming, Stored, Failed };
        void at(Stage stage, const std::string& path = {}) {
            std::lock_guard lock(m_);
            stage_ = stage;
            if (!path.empty()) path_ = path;
        }
        std::pair<Stage, std::string> now() const {
            std::lock_guard lock(m_);
            return {stage_, path_};
        }

    private:
        mutable std::mutex m_;
        Stage stage_ = Looking;
        std::string path_;  // the file, once its folder is known
    };
    // Finds the score's folder and replaces the file there with the bytes, whole or not at
    // all; false when it could not. May wait for the disk, folder look-up included.
    using FileWriter = std::function<bool(const std::string& bytes, StoreProgress& progress)>;
    // A store of the score file `file` (a name, no folder). The headless host writes at once
    // and returns the writer's answer; the Qt host queues it for a writer thread of its own,
    // in order, and returns true at once.
    virtual bool storeScore(const std::string& file, const std::string& bytes, FileWriter write) = 0;
    // The bytes of the last store to the file that is not on the disk yet, if any.
    virtual std::optional<std::string> pendingScore(const std::string& file) = 0;

    // A file read the game needs after it started: `read` runs where a stalled disk cannot
    // hold the game, and `answered` follows on the game's thread as an event of its own, so
    // a read that never ends only means no answer. The headless host runs both at once
    // (or holds the answers for a test); the Qt host reads on a thread of its own.
    virtual void readFile(std::function<void()> read, std::function<void()> answered) = 0;
    // The play history's figures, read the same way from the database `where` names (asked
    // where the read runs, as finding the folder touches the disk too).
    using StatsAnswer = std::function<void(std::shared_ptr<const history::Stats>)>;
    virtual void readStats(std::function<std::string()> where, StatsAnswer answered) = 0;

    // Created on first use by a web browser control, dropped when its screen closes.
    virtual std::unique_ptr<WebView> createWebView(Screen& screen, const Control& control) = 0;

    // Window life: shown after Load, removed on close.
    virtual void screenOpened(Screen& screen) = 0;
    virtual void screenClosed(Screen& screen) = 0;
    // Hand the window to the window system's interactive move.
    virtual void beginWindowMove(Screen& screen) = 0;
    // End the program at once.
    virtual void quit() = 0;

    // A game ended (or was closed): the host keeps it in the history, away from the game's
    // thread, and never lets a failure there stop the game.
    virtual void recordGame(const history::Game& game) = 0;
    // Milliseconds from the first paint of the screen at or after `shownAt` (the time a letter
    // appeared in the model) to the key event being handled at `now`; none when the host
    // cannot tell. The Qt host takes the key event's own timestamp.
    virtual std::optional<Millis> letterTime(const Screen& screen, Millis shownAt, Millis now) = 0;

    // What a player who cannot see must hear now (a result, a level up, a miss), said by
    // an open screen; the host hands it to assistive technology.
    virtual void announce(Screen& from, const std::string& text, Politeness politeness) = 0;
};

}  // namespace vl
