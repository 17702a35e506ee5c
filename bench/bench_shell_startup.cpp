// Start-up of the shell against a bare Qt Quick window, both started as processes the same way
// with the same rendering backend (offscreen, software). Figures are medians of several runs;
// the comparison is the ratio of times and the difference of resident memory.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Runs the probe binary once per variant, timing from process start to the "first-frame" and
// "content <KiB>" lines it prints, and takes the median of each figure over all runs. startOnce
// owns one child process per call, and main collects its results into per-figure vectors for
// median.
constexpr int runs = 7;

struct Run {
    double firstFrameMs = 0;
    double contentMs = 0;
    double rssMb = 0;
};

// A figure stays 0 when the probe never prints its line, and that 0 then counts towards the
// median.
Run startOnce(const QString& probe, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
    environment.insert(u"QT_QUICK_BACKEND"_qs, u"software"_qs);
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(probe, arguments);
    Run run;
    // Reading ends once the probe closes its output or stays silent for 60 s.
    while (process.waitForReadyRead(60'000)) {
        while (process.canReadLine()) {
            const QString line = QString::fromLatin1(process.readLine().trimmed());
            if (line == u"first-frame") {
                run.firstFrameMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            } else if (line.startsWith(u"content ")) {
                run.contentMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
                // "content " is 8 characters long, so the rest of the line is the resident figure,
                // divided by 1024 to give MB.
                run.rssMb = line.mid(8).toDouble() / 1024.0;
            }
        }
    }
    // A probe that has not exited within 60 s is killed and reaped, so no child outlives its run.
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished();
    }
    return run;
}

// Takes a copy and sorts it. With 7 values, index 3 is the middle one. With an even count it
// returns the upper of the two middle values, and with none at() throws.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString probe = QCoreApplication::applicationDirPath() + u"/shell_startup_probe"_qs;
    std::vector<double> bareFrame, textFrame, appFrame, appContent, bareRss, appRss;
    // The three variants alternate within each run, so any drift over time reaches all three
    // alike.
    for (int i = 0; i < runs; ++i) {
        const Run bare = startOnce(probe, { u"--bare"_qs });
        const Run text = startOnce(probe, { u"--bare-text"_qs });
        const Run shell = startOnce(probe, {});
        bareFrame.push_back(bare.firstFrameMs);
        textFrame.push_back(text.firstFrameMs);
        bareRss.push_back(bare.rssMb);
        appFrame.push_back(shell.firstFrameMs);
        appContent.push_back(shell.contentMs);
        appRss.push_back(shell.rssMb);
    }
    const double bareMs = median(bareFrame);
    std::printf("bare window:  first frame %.0f ms, RSS %.1f MB\n", bareMs, median(bareRss));
    std::printf("shell (1000 conversations x 50 messages): first frame %.0f ms (%.2fx bare), list shown %.0f ms "
                "(%.2fx bare), RSS %.1f MB (bare + %.1f MB)\n",
        median(appFrame), median(appFrame) / bareMs, median(appContent), median(appContent) / bareMs, median(appRss),
        median(appRss) - median(bareRss));
    std::printf("bare window with one line of text: first frame %.0f ms; shell first frame %.2fx that\n",
        median(textFrame), median(appFrame) / median(textFrame));
    std::printf("backend: offscreen platform, software renderer; medians of %d runs\n", runs);
    return 0;
}
