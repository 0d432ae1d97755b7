// Picture files beside the program, decoded on a thread of their own: a picture never
// costs the GUI thread more than a look-up. Only regular files are read, never blocking;
// a picture is decoded no larger than the stage shows, within a time budget, and anything
// that fails shows as missing (the screen's back colour).
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace vl::qt {

// One picture file, read whole and decoded at no more than `shown` from its top left
// corner (a screen draws its picture there, unscaled). A null image when the file is not a
// regular file, is too large, cannot be decoded or takes longer than `budget`. Stops early
// when `cancel` is set.
QImage decodePictureFile(const std::string& path, QSize shown, std::chrono::milliseconds budget,
                         const std::atomic<bool>& cancel);

class PictureLoader : public QObject {
    Q_OBJECT
public:
    static constexpr QSize shown{800, 600};  // the stage: no screen shows more
    static constexpr std::chrono::milliseconds budget{3000};

    explicit PictureLoader(QObject* parent = nullptr);
    // Stops a decode in progress; a thread that waits for the disk is left to it.
    ~PictureLoader() override;

    // Starts decoding the file unless it is decoded, on its way, or failed (and, with retry,
    // unchanged since: the loader's thread looks). False when it is known to fail.
    bool request(const std::string& path, bool retry = true);
    // The decoded picture; nullptr while it is on its way or when it failed.
    const QImage* find(const std::string& path) const;

    struct Shared;  // the queue, shared with the loader's thread, which may outlive us

signals:
    // On the loader's thread of birth, once the picture is decoded (or failed).
    void arrived(const QString& path);

private:
    enum class State { Queued, Ready, Failed };
    struct Entry {
        State state = State::Queued;
        QImage image;
        std::string identity;  // the file as stat saw it when it failed
    };
    void done(const std::string& path, QImage image, const std::string& identity);

    std::unordered_map<std::string, Entry> entries_;  // GUI thread only
    std::shared_ptr<Shared> shared_;
};

}  // namespace vl::qt
