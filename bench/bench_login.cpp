// One login check: verifying a typed password against its stored (memory-hard) form.

#include "bench_support.h"
#include "password.h"

#include <QCoreApplication>

using namespace clinora;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Made once outside the timed calls, so the nine checks below verify the matching password
    // against the same stored form.
    const QString stored = makeStoredPassword("Senha da clínica");
    const double makeMs = bench::medianMs(5, [] { makeStoredPassword("Senha da clínica"); });
    const double verifyMs = bench::medianMs(9, [&] { checkPassword("Senha da clínica", stored); });
    bench::report("make the stored form", makeMs, "ms", "-");
    bench::report("one login check (verify)", verifyMs, "ms", "< 500 ms");
    // VmHWM is the highest resident memory of the whole process, in KB, so making the form counts
    // as well as verifying it.
    bench::report("peak memory", bench::statusKb("VmHWM") / 1024.0, "MB", "memory-hard: >= 64 MB");
    return 0;
}
