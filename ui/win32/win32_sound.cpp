// SPDX-License-Identifier: MIT
// Sound through the system's waveform audio (winmm's waveOut).
//
// waveOut is enough for cues of a few hundred milliseconds: the shared half
// renders a tick's cues into one buffer, which is written whole; waveOutReset
// drops whatever of the last buffer still plays. Since Windows Vista it is a
// client of the same shared-mode mixer WASAPI feeds, so it plays at the
// program's own level in the system's volume mixer and can never be louder
// than the system's volume; WASAPI would add a COM client, a feeder and an
// event thread for nothing these cues need. Under wine it reaches PulseAudio
// (or ALSA) through the same mmdevapi layer.
//
// winmm.dll is loaded from the system folder only when the sound is first
// turned on: a game played in silence never maps it. A device that has played
// is closed again once it has been idle for a second (the game paused, the
// sound turned off), and opened at its next cue: an open stream keeps the
// system's audio working for it even when it plays nothing (under wine, a few
// per cent of a core).
#include "ui/win32/win32_native.h"

#include "ui/sound.h"

#include <mmsystem.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ui::win32 {

namespace {

constexpr int sampleRate = 44100;
constexpr int channels = 2;
// How long a device that has played nothing stays open.
constexpr int idleMs = 1000;

// The few winmm calls the player makes, found in the library when it is
// loaded.
struct WinmmCalls {
    decltype(&::waveOutOpen) open = nullptr;
    decltype(&::waveOutClose) close = nullptr;
    decltype(&::waveOutPrepareHeader) prepare = nullptr;
    decltype(&::waveOutUnprepareHeader) unprepare = nullptr;
    decltype(&::waveOutWrite) write = nullptr;
    decltype(&::waveOutReset) reset = nullptr;
    decltype(&::waveOutGetErrorTextW) errorText = nullptr;

    bool load(HMODULE library)
    {
        return find(library, "waveOutOpen", open) && find(library, "waveOutClose", close)
            && find(library, "waveOutPrepareHeader", prepare)
            && find(library, "waveOutUnprepareHeader", unprepare) && find(library, "waveOutWrite", write)
            && find(library, "waveOutReset", reset) && find(library, "waveOutGetErrorTextW", errorText);
    }

private:
    template <class Function> static bool find(HMODULE library, const char* name, Function& function)
    {
        function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
        return function != nullptr;
    }
};

// Its message-only window takes the idle timer.
class WaveOut final : public detail::NativeSound, public WindowObject {
public:
    WaveOut(HMODULE library, const WinmmCalls& calls)
        : library_(library)
        , calls_(calls)
    {
        create(0, timerClass, 0, HWND_MESSAGE, nullptr);
    }
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    ~WaveOut() override
    {
        KillTimer(hwnd(), idleTimer);
        closeDevice();
        FreeLibrary(library_);
    }

    // Opens the default device; false, with the system's reason, when there
    // is none.
    bool openDevice(std::string& why)
    {
        WAVEFORMATEX format {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = channels;
        format.nSamplesPerSec = sampleRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = WORD(format.nChannels * format.wBitsPerSample / 8);
        format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
        const MMRESULT result = calls_.open(&device_, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
        if (result == MMSYSERR_NOERROR)
            return true;
        device_ = nullptr;
        why = errorText(result);
        return false;
    }

    void play(std::span<const TCue> cues) override
    {
        KillTimer(hwnd(), idleTimer);
        // Nothing to play only cuts, and leaves nothing open.
        if (cues.empty()) {
            closeDevice();
            return;
        }
        // A device closed while idle, or one that went away, is opened again
        // at the next cues; until there is one, the cues are silence.
        if (!device_) {
            std::string ignored;
            if (!openDevice(ignored))
                return;
        }
        stop();
        samples_ = renderCues(cues, sampleRate);
        if (samples_.empty())
            return;
        header_ = WAVEHDR {};
        header_.lpData = reinterpret_cast<LPSTR>(samples_.data());
        header_.dwBufferLength = DWORD(samples_.size() * sizeof(samples_[0]));
        if (calls_.prepare(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
            closeDevice();
            return;
        }
        prepared_ = true;
        if (calls_.write(device_, &header_, sizeof header_) != MMSYSERR_NOERROR) {
            closeDevice();
            return;
        }
        SetTimer(hwnd(), idleTimer, UINT(cuesLengthMs(cues)) + idleMs, nullptr);
    }

private:
    static constexpr UINT_PTR idleTimer = 1;

    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER || wParam != idleTimer)
            return pass(message, wParam, lParam);
        KillTimer(hwnd(), idleTimer);
        closeDevice();
        return 0;
    }

    // Cuts what still plays; the buffer comes back done, and may be reused.
    void stop()
    {
        if (!prepared_)
            return;
        calls_.reset(device_);
        calls_.unprepare(device_, &header_, sizeof header_);
        prepared_ = false;
    }

    void closeDevice()
    {
        if (!device_)
            return;
        stop();
        calls_.close(device_);
        device_ = nullptr;
    }

    std::string errorText(MMRESULT result) const
    {
        wchar_t text[MAXERRORLENGTH] = {};
        if (calls_.errorText(result, text, MAXERRORLENGTH) != MMSYSERR_NOERROR || !text[0])
            return "the sound device could not be opened (error " + std::to_string(result) + ")";
        std::string reason = narrow(text);
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
            reason.pop_back();
        return reason;
    }

    HMODULE library_;
    WinmmCalls calls_;
    HWAVEOUT device_ = nullptr;
    WAVEHDR header_ {};
    bool prepared_ = false;
    std::vector<std::int16_t> samples_;
};

} // namespace

} // namespace ui::win32

namespace ui::detail {

std::unique_ptr<NativeSound> createSound(std::string& why)
{
    // Only from the system folder, by its whole path: a winmm.dll beside the
    // program, or in the folder it was started from, is never taken for the
    // system's. (LOAD_LIBRARY_SEARCH_SYSTEM32 would say the same, but Vista
    // and an unpatched Windows 7 refuse the flag.)
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        why = "the system folder is unknown (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    const HMODULE library = LoadLibraryW((std::wstring(system) + L"\\winmm.dll").c_str());
    if (!library) {
        why = "winmm.dll could not be loaded (error " + std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    win32::WinmmCalls calls;
    if (!calls.load(library)) {
        FreeLibrary(library);
        why = "winmm.dll lacks the waveform audio calls";
        return nullptr;
    }
    auto sound = std::make_unique<win32::WaveOut>(library, calls);
    if (!sound->openDevice(why))
        return nullptr;
    return sound;
}

} // namespace ui::detail
