// Loading the whole skin (every skin id) from a skin folder and from the
// compiled-in resources, beside loading the same picture files with plain
// QPixmap in the same run. The pixmap cache is emptied before every round,
// so each round decodes every file as the first start of the client does.
#include "VZSkinObject.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPixmapCache>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kArtwork = QStringLiteral(KWZKF_ARTWORK_DIR);

std::vector<QString> tableNames()
{
    std::vector<QString> names;
    for (const auto& image : CVZSkinObject::images())
        names.push_back(QString::fromLatin1(image.name));
    for (const auto& image : CVZSkinObject::previewImages())
        names.push_back(QString::fromLatin1(image.name));
    return names;
}

// A skin folder as a clerk's program folder holds it: every file of the
// table, and the pictures named by path beside them.
QTemporaryDir& skinFolder()
{
    static QTemporaryDir dir;
    static const bool filled = [] {
        for (const QString& source : {kArtwork + "/qrc/Skins", kArtwork + "/program/Skins"}) {
            const QDir folder(source);
            for (const QString& name : folder.entryList(QDir::Files))
                QFile::copy(folder.filePath(name), dir.filePath(name));
        }
        return true;
    }();
    (void)filled;
    return dir;
}

void loadSkin(benchmark::State& state, const QString& folder)
{
    for (auto _ : state) {
        QPixmapCache::clear();
        auto skin = CVZSkinObject::createForFolder(folder);
        benchmark::DoNotOptimize(skin->pixmap(164));
    }
}

void loadPlain(benchmark::State& state, const QString& folder)
{
    std::vector<QString> paths;
    for (const QString& name : tableNames()) {
        const QString path = folder + "/" + name + ".png";
        if (QFile::exists(path))
            paths.push_back(path);
    }
    state.counters["files"] = static_cast<double>(paths.size());
    for (auto _ : state) {
        QPixmapCache::clear();
        for (const QString& path : paths) {
            QPixmap picture(path);
            benchmark::DoNotOptimize(picture);
        }
    }
}

void SkinFromFolder(benchmark::State& state)
{
    loadSkin(state, skinFolder().path());
}
void PlainQPixmapFromFolder(benchmark::State& state)
{
    loadPlain(state, skinFolder().path());
}
void SkinFromBuiltin(benchmark::State& state)
{
    loadSkin(state, QString());
}
void PlainQPixmapFromBuiltin(benchmark::State& state)
{
    loadPlain(state, QStringLiteral(":/Skins"));
}

BENCHMARK(SkinFromFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainQPixmapFromFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(SkinFromBuiltin)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainQPixmapFromBuiltin)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    initKwzkfResources();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
