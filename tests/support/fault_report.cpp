// Fault report of a crashing test process — see fault_report.h. The handler keeps to
// async-signal-safe calls (open, read, write) except for the backtrace, which comes last.
#include "support/fault_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

void Write(const char* text)
{
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
}

void WriteHex(uintptr_t value)
{
    // Room for "0x", two digits per byte and the terminator: 19 characters for 8 bytes. Filled
    // from the end backwards, as the lowest digit comes out first.
    char digits[2 + 2 * sizeof(value) + 1];
    char* at = digits + sizeof(digits) - 1;
    *at = '\0';
    // The body runs at least once, so 0 is written as 0x0.
    do {
        *--at = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value != 0);
    *--at = 'x';
    *--at = '0';
    Write(at);
}

// Advances the caller's pointer to the first character that is not a lowercase hex digit: in
// "7f00-7f10 r--p" the first call stops at '-', the second at the space.
uintptr_t ParseHex(const char*& at)
{
    uintptr_t value = 0;
    for (;; ++at) {
        const char c = *at;
        if (c >= '0' && c <= '9')
            value = value * 16 + uintptr_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + uintptr_t(c - 'a' + 10);
        else
            return value;
    }
}

// Writes the line of /proc/self/maps whose range holds address, reading it in pieces.
void WriteMapping(uintptr_t address)
{
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    static char line[4096];
    // Kept across reads, so a line split between two pieces is put together again.
    size_t used = 0;
    char piece[4096];
    ssize_t got;
    bool found = false;
    while (!found && (got = read(fd, piece, sizeof(piece))) > 0) {
        for (ssize_t i = 0; i < got && !found; ++i) {
            if (piece[i] != '\n') {
                // The rest of an overlong line is dropped. The range still parses because it
                // stands at the front.
                if (used < sizeof(line) - 2)
                    line[used++] = piece[i];
                continue;
            }
            line[used] = '\0';
            const char* at = line;
            const uintptr_t from = ParseHex(at);
            ++at;  // '-'
            const uintptr_t to = ParseHex(at);
            // The end is exclusive: 1000-2000 holds 1fff but not 2000.
            if (address >= from && address < to) {
                Write("  in mapping: ");
                Write(line);
                Write("\n");
                found = true;
            }
            used = 0;
        }
    }
    if (!found)
        Write("  in no mapping\n");
    close(fd);
}

void OnFault(int signal, siginfo_t* info, void*)
{
    Write(signal == SIGBUS ? "\n*** fatal SIGBUS at address " : "\n*** fatal SIGSEGV at address ");
    WriteHex(reinterpret_cast<uintptr_t>(info->si_addr));
    Write(", si_code ");
    // Through unsigned, so that a negative code prints as 8 digits instead of being sign-extended:
    // -6 becomes 0xfffffffa.
    WriteHex(uintptr_t(unsigned(info->si_code)));
    Write("\n");
    WriteMapping(reinterpret_cast<uintptr_t>(info->si_addr));
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // Die of the same signal, so that the test runner reports what happened.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(signal, &plain, nullptr);
    // The signal is blocked while its handler runs, so this one stays pending and ends the process
    // when OnFault returns.
    raise(signal);
}

}  // namespace

void InstallFaultReport()
{
    if (kSanitized)
        return;
    // Load the unwinder now: the first backtrace() call allocates.
    void* frame[1];
    backtrace(frame, 1);
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    // SA_SIGINFO supplies the fault address. SA_RESETHAND removes the handler on entry, so the
    // same fault inside OnFault does not enter it again.
    action.sa_flags = SA_SIGINFO | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS})
        sigaction(signal, &action, nullptr);
}
