// SPDX-License-Identifier: MIT
// Sound and settings on the Linux desktop.
//
// The cues go to the desktop's sound server through libpulse-simple, which
// PulseAudio and PipeWire (through pipewire-pulse, Debian's default on its
// desktops) both serve; where no server answers, to ALSA's default device
// through libasound, which reaches the hardware alone or a server through
// its ALSA plugin. Both libraries are loaded only when the player first turns
// the sound on, so a silent game neither maps them nor opens a device.
//
// One thread of its own writes the samples: the sound calls block while the
// server's buffer is full, and the game's tick must not wait on them.
#include "ui/native.h"
#include "ui/posix/settings_file.h"
#include "ui/sound.h"

#include <QCoreApplication>

#include <alsa/asoundlib.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ui::qt {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int sampleRate = 48000;
constexpr int channels = 2;
// Frames written at a time: a new cue waits at most this long for the one
// before to be cut.
constexpr int chunkFrames = sampleRate / 200;
// What the server keeps queued ahead of what it plays. It is the most a cue
// waits behind the one before, once cut; small enough that a cue follows its
// tick by far less than a tick, large enough for a busy machine.
constexpr int queuedMs = 30;
constexpr int startMs = 5;
// The server asks for more this much at a time.
constexpr int requestMs = 5;

template <class Function> bool lookUp(void* library, const char* name, Function*& function)
{
    function = reinterpret_cast<Function*>(::dlsym(library, name));
    return function != nullptr;
}

// Where the samples go: the sound server, or an ALSA device.
class Output {
public:
    virtual ~Output() = default;
    // Drops what is queued and not yet heard.
    virtual void cut() = 0;
    // Blocks while the queue is full; false once the output is gone.
    virtual bool write(const std::int16_t* samples, int frames) = 0;
};

class PulseOutput final : public Output {
public:
    static std::unique_ptr<Output> open(const std::string& name, std::string& why)
    {
        void* library = ::dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            why = "libpulse-simple.so.0 is missing";
            return nullptr;
        }
        auto output = std::unique_ptr<PulseOutput>(new PulseOutput(library));
        if (!lookUp(library, "pa_simple_new", output->new_)
            || !lookUp(library, "pa_simple_free", output->free_)
            || !lookUp(library, "pa_simple_write", output->write_)
            || !lookUp(library, "pa_simple_flush", output->flush_)) {
            why = "libpulse-simple.so.0 lacks what it should have";
            return nullptr;
        }
        using Strerror = decltype(pa_strerror);
        Strerror* strerror = nullptr;
        // pa_strerror lives in libpulse, which libpulse-simple loads.
        lookUp(library, "pa_strerror", strerror);

        const pa_sample_spec format {PA_SAMPLE_S16LE, std::uint32_t(sampleRate), std::uint8_t(channels)};
        const auto bytes = [](int ms) { return std::uint32_t(ms * sampleRate / 1000 * channels * 2); };
        pa_buffer_attr attributes {};
        attributes.maxlength = std::uint32_t(-1);
        attributes.tlength = bytes(queuedMs);
        // Playing starts as soon as a little is there, rather than once the
        // whole queue is full.
        attributes.prebuf = bytes(startMs);
        attributes.minreq = bytes(requestMs);
        attributes.fragsize = std::uint32_t(-1);
        int error = 0;
        output->stream_ = output->new_(nullptr, name.c_str(), PA_STREAM_PLAYBACK, nullptr, "cues", &format,
            nullptr, &attributes, &error);
        if (!output->stream_) {
            why = std::string("no sound server (") + (strerror ? strerror(error) : "unknown error") + ")";
            return nullptr;
        }
        return output;
    }

    ~PulseOutput() override
    {
        if (stream_)
            free_(stream_);
        ::dlclose(library_);
    }

    void cut() override
    {
        int error = 0;
        flush_(stream_, &error);
    }

    bool write(const std::int16_t* samples, int frames) override
    {
        int error = 0;
        return write_(stream_, samples, std::size_t(frames) * channels * sizeof(std::int16_t), &error) >= 0;
    }

private:
    explicit PulseOutput(void* library)
        : library_(library)
    {
    }

    void* library_;
    pa_simple* stream_ = nullptr;
    decltype(pa_simple_new)* new_ = nullptr;
    decltype(pa_simple_free)* free_ = nullptr;
    decltype(pa_simple_write)* write_ = nullptr;
    decltype(pa_simple_flush)* flush_ = nullptr;
};

class AlsaOutput final : public Output {
public:
    static std::unique_ptr<Output> open(std::string& why)
    {
        void* library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            why = "libasound.so.2 is missing";
            return nullptr;
        }
        auto output = std::unique_ptr<AlsaOutput>(new AlsaOutput(library));
        decltype(snd_pcm_open)* open = nullptr;
        decltype(snd_pcm_set_params)* setParams = nullptr;
        if (!lookUp(library, "snd_pcm_open", open) || !lookUp(library, "snd_pcm_set_params", setParams)
            || !lookUp(library, "snd_pcm_close", output->close_)
            || !lookUp(library, "snd_pcm_drop", output->drop_)
            || !lookUp(library, "snd_pcm_prepare", output->prepare_)
            || !lookUp(library, "snd_pcm_writei", output->writei_)
            || !lookUp(library, "snd_pcm_recover", output->recover_)
            || !lookUp(library, "snd_strerror", output->strerror_)) {
            why = "libasound.so.2 lacks what it should have";
            return nullptr;
        }
        int error = open(&output->pcm_, "default", SND_PCM_STREAM_PLAYBACK, 0);
        if (error < 0) {
            output->pcm_ = nullptr;
            why = std::string("no ALSA device (") + output->strerror_(error) + ")";
            return nullptr;
        }
        error = setParams(output->pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
            sampleRate, 1, queuedMs * 1000);
        if (error < 0) {
            why = std::string("the ALSA device refuses 16-bit stereo (") + output->strerror_(error) + ")";
            return nullptr;
        }
        return output;
    }

    ~AlsaOutput() override
    {
        if (pcm_)
            close_(pcm_);
        ::dlclose(library_);
    }

    void cut() override
    {
        drop_(pcm_);
        prepare_(pcm_);
    }

    bool write(const std::int16_t* samples, int frames) override
    {
        while (frames > 0) {
            const snd_pcm_sframes_t written = writei_(pcm_, samples, snd_pcm_uframes_t(frames));
            if (written < 0) {
                // An underrun between two cues is the usual case here, not a fault.
                if (recover_(pcm_, int(written), 1) < 0)
                    return false;
                continue;
            }
            samples += written * channels;
            frames -= int(written);
        }
        return true;
    }

private:
    explicit AlsaOutput(void* library)
        : library_(library)
    {
    }

    void* library_;
    snd_pcm_t* pcm_ = nullptr;
    decltype(snd_pcm_close)* close_ = nullptr;
    decltype(snd_pcm_drop)* drop_ = nullptr;
    decltype(snd_pcm_prepare)* prepare_ = nullptr;
    decltype(snd_pcm_writei)* writei_ = nullptr;
    decltype(snd_pcm_recover)* recover_ = nullptr;
    decltype(snd_strerror)* strerror_ = nullptr;
};

class Sound final : public detail::NativeSound {
public:
    explicit Sound(std::unique_ptr<Output> output)
        : output_(std::move(output))
        , thread_([this] { run(); })
    {
    }

    ~Sound() override
    {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

    void play(std::span<const TCue> cues) override
    {
        {
            const std::lock_guard lock(mutex_);
            // Cues not yet begun are replaced, never queued.
            next_.emplace(cues.begin(), cues.end());
        }
        changed_.notify_one();
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return ending_ || next_; });
            if (ending_)
                return;
            const std::vector<TCue> cues = std::move(*next_);
            next_.reset();
            lock.unlock();
            const bool alive = playNow(cues);
            lock.lock();
            if (!alive)
                break;
        }
        // The output is gone: the game plays on in silence.
        while (!ending_) {
            next_.reset();
            changed_.wait(lock, [this] { return ending_ || next_; });
        }
    }

    // Cuts what still plays and writes these cues, until they end or newer
    // ones come. False once the output has gone away.
    bool playNow(const std::vector<TCue>& cues)
    {
        output_->cut();
        const std::vector<std::int16_t>& samples = samplesOf(cues);
        const int frames = int(samples.size() / channels);
        for (int at = 0; at < frames; at += chunkFrames) {
            {
                const std::lock_guard lock(mutex_);
                if (ending_ || next_)
                    return true;
            }
            if (!output_->write(
                    samples.data() + std::size_t(at) * channels, std::min(chunkFrames, frames - at)))
                return false;
        }
        return true;
    }

    // The samples of these cues. The enemy rolls about the same few cells for
    // a while, so the last few renders are kept.
    const std::vector<std::int16_t>& samplesOf(const std::vector<TCue>& cues)
    {
        const auto kept = std::find_if(
            rendered_.begin(), rendered_.end(), [&cues](const Rendered& r) { return r.cues == cues; });
        if (kept != rendered_.end())
            return kept->samples;
        if (rendered_.size() == keptRenders)
            rendered_.erase(rendered_.begin());
        std::vector<std::int16_t> samples = renderCues(cues, sampleRate);
        // Silence after the cue carries it past the server's start
        // threshold, whatever its length.
        samples.resize(samples.size() + std::size_t(startMs * sampleRate / 1000 * channels), 0);
        rendered_.push_back({cues, std::move(samples)});
        return rendered_.back().samples;
    }

    struct Rendered {
        std::vector<TCue> cues;
        std::vector<std::int16_t> samples;
    };
    static constexpr std::size_t keptRenders = 8;
    std::vector<Rendered> rendered_;

    std::unique_ptr<Output> output_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::vector<TCue>> next_;
    bool ending_ = false;
    // Last: it runs as soon as it is made, over the members above.
    std::thread thread_;
};

} // namespace

} // namespace ui::qt

namespace ui::detail {

std::unique_ptr<NativeSound> createSound(std::string& why)
{
    const std::string name = QCoreApplication::applicationName().toStdString();
    std::string pulse;
    std::unique_ptr<qt::Output> output = qt::PulseOutput::open(name.empty() ? "cues" : name, pulse);
    if (!output) {
        std::string alsa;
        output = qt::AlsaOutput::open(alsa);
        if (!output) {
            why = pulse + "; " + alsa;
            return nullptr;
        }
    }
    return std::make_unique<qt::Sound>(std::move(output));
}

std::unique_ptr<NativeSettings> createSettings(std::string_view program)
{
    return std::make_unique<SettingsFile>(configFolder(program));
}

} // namespace ui::detail
