// Picture files as the decoder meets them: anything but a regular file is missing without
// waiting, a large picture is decoded only as far as a screen shows, a slow one is given up
// at its budget, and a JPEG cut in its pixels is see-through where the pixels are missing.
#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <atomic>
#include <chrono>
#include <string>

#include "qt/pictures.h"

namespace {

using namespace std::chrono_literals;
using vl::qt::decodePictureFile;

const QSize kStage(800, 600);

std::string scratch(const char* name) {
    return QDir::tempPath().toStdString() + "/vl-pictures-test-" + std::to_string(::getpid()) + "-" + name;
}

// A picture in two halves: speckled red above, speckled blue below, as a baseline JPEG whose
// data runs evenly down the rows.
QByteArray twoColourJpeg(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    unsigned noise = 1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int speck = static_cast<int>((noise >> 16) % 40);
            img.setPixel(x, y, y < h / 2 ? qRgb(215 + speck, speck, speck) : qRgb(speck, speck, 215 + speck));
        }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 90);
    return bytes;
}

void writeFile(const std::string& path, const QByteArray& bytes) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

TEST(Pictures, OnlyARegularFileIsReadAndNothingElseWaits) {
    const std::atomic<bool> cancel{false};
    const std::string fifo = scratch("fifo.jpg"), folder = scratch("folder.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);  // no writer: opening it to read would wait
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    EXPECT_TRUE(decodePictureFile(fifo, kStage, 5s, cancel).isNull());
    EXPECT_TRUE(decodePictureFile(folder, kStage, 5s, cancel).isNull());
    EXPECT_TRUE(decodePictureFile(scratch("missing.jpg"), kStage, 5s, cancel).isNull());
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
}

TEST(Pictures, ALargePictureIsDecodedOnlyAsFarAsTheStageFromItsTopLeft) {
    const std::atomic<bool> cancel{false};
    const std::string path = scratch("large.jpg");
    writeFile(path, twoColourJpeg(2000, 1000));
    const QImage img = decodePictureFile(path, kStage, 5s, cancel);
    ASSERT_EQ(img.size(), kStage);
    EXPECT_GT(qRed(img.pixel(10, 10)), 200);  // the top left of the red half
    writeFile(path, twoColourJpeg(300, 200));
    EXPECT_EQ(decodePictureFile(path, kStage, 5s, cancel).size(), QSize(300, 200));  // a small one whole
    ::unlink(path.c_str());
}

TEST(Pictures, AJpegCutInItsPixelsIsSeeThroughWhereThePixelsAreMissing) {
    // Cut halfway through its data: the top rows decode, the bottom ones are transparent, so
    // the screen's back colour shows there instead of the decoder's grey.
    const std::atomic<bool> cancel{false};
    const std::string path = scratch("cut.jpg");
    const QByteArray whole = twoColourJpeg(320, 240);
    writeFile(path, whole.left(whole.size() / 4));
    const QImage img = decodePictureFile(path, kStage, 5s, cancel);
    ASSERT_EQ(img.size(), QSize(320, 240));
    EXPECT_EQ(qAlpha(img.pixel(10, 5)), 255);
    EXPECT_GT(qRed(img.pixel(10, 5)), 200);
    EXPECT_EQ(qAlpha(img.pixel(10, 230)), 0);
    EXPECT_EQ(qAlpha(img.pixel(310, 230)), 0);

    // Whole data under a header that promises twice the rows: the promised rows the data
    // lacks are see-through too, although the file keeps its end marker.
    QByteArray taller = whole;
    const int sof = taller.indexOf(QByteArray("\xff\xc0", 2));
    ASSERT_GT(sof, 0);
    taller[sof + 5] = char(480 >> 8), taller[sof + 6] = char(480 & 0xFF);
    writeFile(path, taller);
    const QImage promised = decodePictureFile(path, kStage, 5s, cancel);
    ASSERT_EQ(promised.size(), QSize(320, 480));
    EXPECT_GT(qRed(promised.pixel(10, 5)), 200);
    EXPECT_EQ(qAlpha(promised.pixel(10, 400)), 0);

    // A whole picture keeps its own grey, even a flat one.
    QImage grey(64, 48, QImage::Format_RGB32);
    grey.fill(qRgb(0x80, 0x80, 0x80));
    QByteArray greyBytes;
    QBuffer buf(&greyBytes);
    buf.open(QIODevice::WriteOnly);
    grey.save(&buf, "JPEG", 100);
    writeFile(path, greyBytes);
    const QImage kept = decodePictureFile(path, kStage, 5s, cancel);
    ASSERT_EQ(kept.size(), QSize(64, 48));
    EXPECT_EQ(kept.pixel(32, 40), 0xFF808080u);
    ::unlink(path.c_str());
}

TEST(Pictures, ASlowPictureIsGivenUpAtItsBudgetOrWhenStopped) {
    // A progressive JPEG of 4000 x 4000 with thousands of empty scans: many seconds to decode
    // in full. Built here like the GUI suite's slow picture.
    QByteArray jpeg("\xff\xd8", 2);
    const auto segment = [&](int marker, const QByteArray& body) {
        jpeg += char(0xFF);
        jpeg += char(marker);
        jpeg += char((body.size() + 2) >> 8);
        jpeg += char((body.size() + 2) & 0xFF);
        jpeg += body;
    };
    const int side = 4000, blocks = ((side + 7) / 8) * ((side + 7) / 8);
    segment(0xDB, QByteArray(1, 0) + QByteArray(64, 1));
    segment(0xC2, QByteArray("\x08\x0f\xa0\x0f\xa0\x01\x01\x11\x00", 9));
    segment(0xC4, QByteArray(1, 0x00) + QByteArray(1, 1) + QByteArray(15, 0) + QByteArray(1, 0x00));
    segment(0xC4, QByteArray(1, 0x10) + QByteArray(1, 1) + QByteArray(15, 0) + QByteArray(1, char(0xE0)));
    segment(0xDA, QByteArray("\x01\x01\x00\x00\x00\x00", 6));
    jpeg += QByteArray(blocks / 8, 0) + QByteArray(1, char(0xFF >> (blocks % 8))) + QByteArray(1, 0);
    // Each AC scan: runs of 32767 empty blocks ('0' then fourteen 1 bits), then one more.
    QByteArray scan;
    {
        quint32 acc = 0;
        int n = 0;
        const auto put = [&](quint32 v, int len) {
            for (int i = len - 1; i >= 0; --i) {
                acc = (acc << 1) | ((v >> i) & 1);
                if (++n == 8) {
                    scan += char(acc);
                    if (acc == 0xFF) scan += char(0);
                    acc = 0;
                    n = 0;
                }
            }
        };
        for (int left = blocks; left > 0; left -= 32767) put(left >= 32767 ? 16383 : 0, 15);
        if (n) put((1u << (8 - n)) - 1, 8 - n);
    }
    QByteArray acScan;
    {
        const QByteArray header("\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00", 10);
        acScan = header + scan;
    }
    const std::string path = scratch("slow.jpg");
    const auto withScans = [&](int scans) {
        QByteArray file = jpeg;
        for (int i = 1; i < scans; ++i) file += acScan;
        writeFile(path, file + QByteArray("\xff\xd9", 2));
    };
    const std::atomic<bool> go{false}, stop{true};
    withScans(2);  // the same picture with few scans decodes: flat grey, as far as the stage
    const QImage quick = decodePictureFile(path, kStage, 60s, go);
    EXPECT_EQ(quick.size(), kStage);

    withScans(5000);
    // The work it did, not the time that passed: on a busy machine the decoder waits for the
    // processor too, but it may never work on past its budget by more than a little to finish.
    const auto cpu = [] {
        timespec t{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    const auto t0 = cpu();
    EXPECT_TRUE(decodePictureFile(path, kStage, 300ms, go).isNull());
    EXPECT_LT(cpu() - t0, 300ms + 500ms);  // the budget, and a little to finish what it has
    EXPECT_TRUE(decodePictureFile(path, kStage, 60s, stop).isNull());
    ::unlink(path.c_str());
}
