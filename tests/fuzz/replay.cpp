// SPDX-License-Identifier: GPL-3.0-or-later

// Runs a fuzz target's checks over the files of a corpus, without libFuzzer,
// so that the ordinary test run replays every seed with any compiler. A
// failed check aborts, as under the fuzzer.
//   replay DIR...

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

int main(int argc, char *argv[])
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir dir(QFile::decodeName(argv[i]));
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        if (!dir.exists() || names.isEmpty()) {
            std::fprintf(stderr, "replay: %s: no corpus there\n", argv[i]);
            return 1;
        }
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "replay: %s: %s\n", qPrintable(file.fileName()), qPrintable(file.errorString()));
                return 1;
            }
            const QByteArray bytes = file.readAll();
            std::printf("%s\n", qPrintable(name));
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(
                reinterpret_cast<const std::uint8_t *>(bytes.constData()), std::size_t(bytes.size()));
            ++replayed;
        }
    }
    std::printf("%d inputs replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
