#include "qt/pictures.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QIODevice>
#include <QImageReader>
#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>

#include "qt/session_end.h"

namespace vl::qt {

namespace {

using Clock = std::chrono::steady_clock;

constexpr qint64 kMaxFileBytes = 64LL << 20;
constexpr qint64 kMaxPixels = 40'000'000;  // the decoder's own buffers grow with the full size

// Hands the decoder the file in small pieces and ends the data early once the time is up
// or the loader stops: JPEG and most formats then finish at once with what they have.
class Feed : public QIODevice {
public:
    Feed(const QByteArray& bytes, Clock::time_point deadline, const std::atomic<bool>& cancel)
        : bytes_(bytes), deadline_(deadline), cancel_(cancel) {}
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return (stopped_ ? 0 : bytes_.size() - at_) + QIODevice::bytesAvailable(); }
    bool stopped() const { return stopped_; }

protected:
    qint64 readData(char* data, qint64 max) override {
        if (stopped_ || cancel_ || Clock::now() > deadline_) {
            stopped_ = true;
            return 0;
        }
        const qint64 n = std::min<qint64>({max, bytes_.size() - at_, 4096});
        if (n <= 0) return 0;
        std::memcpy(data, bytes_.constData() + at_, static_cast<std::size_t>(n));
        at_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& bytes_;
    qint64 at_ = 0;
    Clock::time_point deadline_;
    const std::atomic<bool>& cancel_;
    bool stopped_ = false;
};

// The whole of a regular file; empty for anything else. Opened without blocking, so a FIFO
// in the picture's place never waits for a writer.
QByteArray readRegular(const std::string& path, Clock::time_point deadline) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxFileBytes) {
        bytes.resize(static_cast<qsizetype>(st.st_size));
        qsizetype done = 0;
        while (done < bytes.size() && Clock::now() <= deadline) {
            const ssize_t n = ::read(fd, bytes.data() + done, static_cast<std::size_t>(bytes.size() - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
        bytes.resize(done);
    }
    ::close(fd);
    return bytes;
}

// A whole JPEG ends with its end marker, give or take some padding; one cut short does not
// (inside the coded data a 0xFF byte is never followed by 0xD9).
bool endsUnmarked(const QByteArray& jpeg) { return jpeg.right(1024).lastIndexOf("\xff\xd9") < 0; }

// A JPEG whose coded data stops before the pixels its header promises (a header that claims
// more than the data holds) keeps its end marker; the decoder then warns of a premature end,
// which Qt passes on as a log message. Those of this thread's decode are noted here.
thread_local bool decoding = false;
thread_local bool endedEarly = false;
QtMessageHandler passOn = nullptr;

void noteDecoderWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (decoding && message.contains(QLatin1String("premature end"), Qt::CaseInsensitive)) endedEarly = true;
    if (passOn) passOn(type, context, message);
}

void watchDecoderWarnings() {
    static std::once_flag once;
    std::call_once(once, [] { passOn = qInstallMessageHandler(noteDecoderWarnings); });
}

bool isCutGrey(QRgb p) { return (p & 0xFFFFFF) == 0x808080; }

// A JPEG cut short in its pixel data decodes to flat grey where the data is missing, from
// the cut to the end. That part is made transparent so the screen's back colour shows,
// as for a missing picture: whole grey rows from the bottom up, then the grey end of the
// rows the cut went through.
void clearCutTail(QImage& img) {
    for (int y = img.height() - 1; y >= 0; --y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        int x = img.width();
        while (x > 0 && isCutGrey(row[x - 1])) --x;
        if (x == img.width()) return;
        for (int i = x; i < img.width(); ++i) row[i] = 0;
    }
}

std::string identity(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return "missing";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
           std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + ":" +
           std::to_string(st.st_mode);
}

}  // namespace

QImage decodePictureFile(const std::string& path, QSize shown, std::chrono::milliseconds budget,
                         const std::atomic<bool>& cancel) {
    const auto deadline = Clock::now() + budget;
    const QByteArray bytes = readRegular(path, deadline);
    if (bytes.isEmpty()) return {};
    Feed feed(bytes, deadline, cancel);
    feed.open(QIODevice::ReadOnly);
    QImageReader reader(&feed);
    const QSize full = reader.size();
    if (full.isValid()) {
        if (static_cast<qint64>(full.width()) * full.height() > kMaxPixels) return {};
        reader.setClipRect(QRect(QPoint(0, 0), shown).intersected(QRect(QPoint(0, 0), full)));
    }
    const bool jpeg = reader.format() == "jpeg";
    watchDecoderWarnings();
    decoding = true, endedEarly = false;
    QImage img = reader.read();
    decoding = false;
    if (img.isNull() || feed.stopped()) return {};
    if (!full.isValid() && (img.width() > shown.width() || img.height() > shown.height()))
        img = img.copy(QRect(QPoint(0, 0), shown));
    img = img.convertToFormat(QImage::Format_ARGB32);
    if (jpeg && (endsUnmarked(bytes) || endedEarly)) clearCutTail(img);
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct PictureLoader::Shared {
    struct Job {
        std::string path;
        std::optional<std::string> failedAs;  // a retry: skipped while the file is unchanged
    };
    std::mutex m;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stop = false;
    std::atomic<bool> cancel{false};
    PictureLoader* owner = nullptr;  // under m; null once it is gone
    bool running = true;             // under m
    std::condition_variable ended;
};

namespace {

void runLoader(const std::shared_ptr<PictureLoader::Shared>& s,
               const std::function<void(PictureLoader*, std::string, QImage, std::string)>& answer) {
    keepSessionSignalsAway();
    // On a busy machine the decoder yields to the windows, not the other way round.
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), std::min(nice + 10, 19));
    std::unique_lock lock(s->m);
    for (;;) {
        s->wake.wait(lock, [&] { return s->stop || !s->queue.empty(); });
        if (s->stop) {
            s->running = false;
            s->ended.notify_all();
            return;
        }
        const auto job = s->queue.front();
        s->queue.pop_front();
        lock.unlock();
        QImage img;
        std::string failedAs;
        if (!job.failedAs || (failedAs = identity(job.path)) != *job.failedAs)
            img = decodePictureFile(job.path, PictureLoader::shown, PictureLoader::budget, s->cancel);
        if (img.isNull() && failedAs.empty()) failedAs = identity(job.path);
        lock.lock();
        if (s->owner) answer(s->owner, job.path, std::move(img), failedAs);
    }
}

}  // namespace

PictureLoader::PictureLoader(QObject* parent) : QObject(parent), shared_(std::make_shared<Shared>()) {
    shared_->owner = this;
    std::thread(runLoader, shared_, [](PictureLoader* owner, std::string path, QImage img, std::string failedAs) {
        QMetaObject::invokeMethod(
            owner,
            [owner, path = std::move(path), img = std::move(img), failedAs = std::move(failedAs)]() mutable {
                owner->done(path, std::move(img), failedAs);
            },
            Qt::QueuedConnection);
    }).detach();
}

PictureLoader::~PictureLoader() {
    shared_->cancel = true;
    std::unique_lock lock(shared_->m);
    shared_->stop = true;
    shared_->queue.clear();
    shared_->owner = nullptr;
    shared_->wake.notify_all();
    // A cancelled decode ends at once; a file that does not answer keeps its thread.
    shared_->ended.wait_for(lock, std::chrono::milliseconds(500), [&] { return !shared_->running; });
}

bool PictureLoader::request(const std::string& path, bool retry) {
    auto it = entries_.find(path);
    std::optional<std::string> failedAs;
    if (it != entries_.end()) {
        if (it->second.state != State::Failed) return true;
        if (!retry) return false;
        failedAs = it->second.identity;  // the thread looks whether the file changed
        it->second = Entry{};
    } else {
        entries_.emplace(path, Entry{});
    }
    {
        std::lock_guard lock(shared_->m);
        shared_->queue.push_back({path, failedAs});
    }
    shared_->wake.notify_one();
    return true;
}

const QImage* PictureLoader::find(const std::string& path) const {
    auto it = entries_.find(path);
    return it != entries_.end() && it->second.state == State::Ready ? &it->second.image : nullptr;
}

void PictureLoader::done(const std::string& path, QImage image, const std::string& identity) {
    Entry& e = entries_[path];
    if (image.isNull()) {
        e.state = State::Failed;
        e.identity = identity;
    } else {
        e.state = State::Ready;
        e.image = std::move(image);
    }
    emit arrived(QString::fromStdString(path));
}

}  // namespace vl::qt
