/*
 * Plays clips with one worker thread per playback and a Job holding the state that thread shares
 * with the main thread. play() builds a Job and hands it to the Reaper, which starts the thread;
 * run() opens the file, publishes the result, then fills a short frame queue. poll(), called from
 * play() and onFrame(), turns game time into a frame number, tells the worker which frame it wants
 * and moves the newest due picture into the texture. stop() only flags the Job and leaves its
 * thread to be joined later. A Job serves one playback and is not restarted.
 */
#include "platform/video/VideoPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "platform/data/Assets.h"
#include "platform/data/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/scene/SceneObject.h"

namespace rut {

namespace {

std::atomic<bool> g_decodeFrames{false};
std::atomic<bool> g_waitForWorker{true};

// The worker sleeps while this many pictures wait, which bounds the memory one playback holds.
constexpr size_t kQueueFrames = 4;
// Waits of a repeatable run: long enough for a slow (sanitised) build, short enough never to hang.
constexpr auto kPrepareWait = std::chrono::seconds(20);
constexpr auto kFrameWait = std::chrono::seconds(5);

}  // namespace

// What the main thread and one playback's worker share, under `mutex`.
struct VideoPlayer::Job {
    std::mutex mutex;
    std::condition_variable changed;
    // Set before the worker starts.
    std::string label;
    std::string file;
    bool decode = false;
    bool loop = true;
    ClipLimits limits;
    // Main thread to worker.
    bool stop = false;
    int64_t wanted = 0;  // the frame the main thread shows next; earlier ones need no picture
    // Worker to main thread.
    bool probed = false;
    bool failed = false;
    bool ended = false;
    std::string why;
    ClipInfo info;
    std::deque<DecodedFrame> frames;
    // The worker's last write. sweep() joins a thread only after seeing it, so that join is brief.
    bool finished = false;

    void run();
};

void VideoPlayer::Job::run() {
    ClipDecoder decoder(limits);
    ClipInfo found;
    std::string problem;
    const bool ok = decoder.open(file, found, problem);
    {
        std::lock_guard lock(mutex);
        probed = true;
        failed = !ok;
        why = problem;
        info = found;
    }
    changed.notify_all();
    if (ok && decode) {
        int64_t base = 0, inLoop = 0;
        for (;;) {
            int64_t want;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || frames.size() < kQueueFrames; });
                if (stop) break;
                want = wanted;
            }
            DecodedFrame f;
            bool atEnd = false;
            // A frame before the wanted one is decoded without its picture and not queued, so a
            // worker that fell behind can catch up. With base 100, inLoop 5 and want 108, frames
            // 105 to 107 are passed over this way.
            const bool late = base + inLoop < want;
            if (decoder.next(f, !late, atEnd, problem)) {
                ++inLoop;
                if (late) continue;
                f.index += base;
                std::lock_guard lock(mutex);
                frames.push_back(std::move(f));
                changed.notify_all();
                continue;
            }
            // Indexes keep rising across loops: after a pass of 100 frames base is 100, so frame 5
            // of the next pass is queued as 105. Requiring inLoop > 0 keeps a clip that yields no
            // frames from rewinding forever.
            if (atEnd && loop && inLoop > 0 && decoder.rewind(problem)) {
                base += inLoop;
                inLoop = 0;
                continue;
            }
            std::lock_guard lock(mutex);
            if (atEnd && (loop ? inLoop > 0 : true) && problem.empty()) {
                ended = true;
            } else {
                failed = true;
                why = problem.empty() ? "no frames" : problem;
            }
            changed.notify_all();
            break;
        }
    }
    std::lock_guard lock(mutex);
    finished = true;
    changed.notify_all();
}

namespace {

// Workers that were asked to stop: joined once done, so stopping never waits on a decode, and
// all of them before the program ends.
class Reaper {
public:
    ~Reaper() {
        std::lock_guard lock(mutex_);
        // Every worker is flagged before the first join, so they wind down side by side instead of
        // one after another.
        for (auto& w : workers_) ask(*w.job);
        for (auto& w : workers_)
            if (w.thread.joinable()) w.thread.join();
    }
    void start(std::shared_ptr<VideoPlayer::Job> job) {
        std::lock_guard lock(mutex_);
        sweep();
        // The thread holds its own reference, so the Job outlives a player destroyed in
        // mid-decode.
        workers_.push_back({job, std::thread([job] { job->run(); })});
    }
    void retire(const std::shared_ptr<VideoPlayer::Job>& job) {
        ask(*job);
        std::lock_guard lock(mutex_);
        sweep();
    }

private:
    struct Worker {
        std::shared_ptr<VideoPlayer::Job> job;
        std::thread thread;
    };
    static void ask(VideoPlayer::Job& job) {
        {
            std::lock_guard lock(job.mutex);
            job.stop = true;
        }
        job.changed.notify_all();
    }
    // The caller holds mutex_. Each job's mutex is taken inside it, and run() never takes mutex_,
    // so the two cannot deadlock.
    void sweep() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            bool done;
            {
                std::lock_guard lock(it->job->mutex);
                done = it->job->finished;
            }
            if (done) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::mutex mutex_;
    std::vector<Worker> workers_;
};

Reaper& reaper() {
    static Reaper r;
    return r;
}

}  // namespace

void VideoPlayer::reflect(TypeBuilder<VideoPlayer>& t) {
    t.field("clip", &VideoPlayer::clip)
        .field("playOnAwake", &VideoPlayer::playOnAwake)
        .field("isLooping", &VideoPlayer::isLooping)
        .field("targetImage", &VideoPlayer::targetImage)
        .field("maxFrameSize", &VideoPlayer::maxFrameSize)
        .method("Play", &VideoPlayer::play)
        .method("Stop", &VideoPlayer::stop);
}

void registerVideoTypes() { TypeRegistry::instance().add<VideoPlayer>(); }

void VideoPlayer::setDecodeFrames(bool on) { g_decodeFrames = on; }
bool VideoPlayer::decodeFrames() { return g_decodeFrames; }
void VideoPlayer::setWaitForWorker(bool on) { g_waitForWorker = on; }
bool VideoPlayer::waitForWorker() { return g_waitForWorker; }

VideoPlayer::~VideoPlayer() {
    if (job_) reaper().retire(job_);
}

void VideoPlayer::setClip(const VideoClip& c) {
    if (c == clip) return;
    // Read before stop(), which clears playing_.
    const bool was = playing_;
    stop();
    clip = c;
    if (was) play();
}

Image* VideoPlayer::image() const {
    if (targetImage) return targetImage.get();
    return getComponent<Image>();
}

void VideoPlayer::play() {
    stop();
    playing_ = true;
    startTime_ = Engine::current().time().time;
    // Filled without the lock because no worker exists yet. The decode mode and size limit are
    // copied here, so changing them takes effect at the next play().
    auto job = std::make_shared<Job>();
    job->label = clip.path;
    std::string why;
    job->file = clip ? Assets::resolve(clip.path, why).string() : std::string();
    job->decode = decodeFrames();
    job->loop = isLooping;
    job->limits.maxShownSide = std::clamp<int32_t>(maxFrameSize, 16, 1024);
    job_ = job;
    if (!clip) {
        fail("no clip");
        return;
    }
    if (job->file.empty()) {
        fail(why);
        return;
    }
    reaper().start(job);
    poll();
}

void VideoPlayer::stop() {
    if (job_) {
        reaper().retire(job_);
        job_.reset();
    }
    playing_ = false;
    prepared_ = false;
    frame_ = -1;
    shownIndex_ = -1;
    // The image may show another live texture by now, so it is cleared only if it still holds this
    // player's. texture_ itself stays, for texture() and the next playback.
    if (Image* img = image(); img && texture_ && img->liveTexture == texture_) img->liveTexture.reset();
}

void VideoPlayer::fail(const std::string& why) {
    const std::string label = clip ? "'" + clip.path + "'" : std::string("(none)");
    stop();
    Log::warning("Video " + label + " cannot play: " + why);
    // Raised last, so a handler finds the player stopped and a play() it makes is not undone.
    errorReceived(*this, why);
}

void VideoPlayer::onEnable() {
    if (playOnAwake && !playing_) play();
}

void VideoPlayer::onDisable() { stop(); }
void VideoPlayer::onDestroy() { stop(); }

void VideoPlayer::onFrame() {
    if (playing_) poll();
}

void VideoPlayer::poll() {
    if (!job_) return;
    // fail() leads to stop(), which drops job_; this copy keeps the mutex alive until poll()
    // returns.
    std::shared_ptr<Job> job = job_;
    const bool wait = waitForWorker();
    std::unique_lock lock(job->mutex);
    if (!job->probed && wait) job->changed.wait_for(lock, kPrepareWait, [&] { return job->probed; });
    if (!job->probed) return;
    if (job->failed) {
        const std::string why = job->why;
        // stop() locks this same mutex through the Reaper, and std::mutex is not recursive, so it
        // must be released first.
        lock.unlock();
        fail(why);
        return;
    }
    if (!prepared_) {
        prepared_ = true;
        info_ = job->info;
    }
    const double elapsed = std::max(0.0, Engine::current().time().time - startTime_);
    // The small addition makes a product that rounding left at 2.9999999 count as frame 3, not 2.
    int64_t absolute = static_cast<int64_t>(std::floor(elapsed * info_.frameRate + 1e-6));
    // At least 1, so the modulo below never divides by zero. With 100 frames at 25 per second, 5 s
    // gives absolute 125: a looping clip reports frame 25, a non-looping one holds 99.
    const int64_t count = std::max<int64_t>(1, info_.frameCount);
    if (!isLooping && absolute >= count) absolute = count - 1;
    frame_ = absolute % count;
    if (!job->decode) return;

    job->wanted = absolute;
    job->changed.notify_all();
    const auto ready = [&] {
        return job->failed || job->ended || job->finished ||
               (!job->frames.empty() && job->frames.back().index >= absolute);
    };
    if (wait && !ready()) job->changed.wait_for(lock, kFrameWait, ready);
    std::optional<DecodedFrame> show;
    // Takes everything due and keeps the newest: with 10 to 13 queued and absolute 12, frame 12 is
    // shown and 13 stays for later.
    while (!job->frames.empty() && job->frames.front().index <= absolute) {
        show = std::move(job->frames.front());
        job->frames.pop_front();
    }
    const bool failed = job->failed;
    const std::string why = job->why;
    lock.unlock();
    // The worker may be asleep on a full queue that has just been drained.
    job->changed.notify_all();
    if (show && show->index != shownIndex_) {
        if (!texture_) texture_ = std::make_shared<LiveTexture>();
        texture_->width = show->width;
        texture_->height = show->height;
        texture_->rgba = std::move(show->rgba);
        ++texture_->version;
        shownIndex_ = show->index;
        if (Image* img = image()) img->liveTexture = texture_;
    }
    if (failed) fail(why);
}

}  // namespace rut
