#pragma once
// The skin manager: every picture of the client's look comes from here by an
// integer skin id (0-210). At its first use it picks the skin folder (the
// program's "Skins" folder when it exists, else the compiled-in ":/Skins"),
// loads the named picture files and cuts them into the skin ids. A file
// missing from the skin folder is taken from ":/Skins"; a file that is there
// but cannot be decoded gives null pictures (no fall-back).
//
// Files answer to a name by their lower-case file name cut at the first "."
// (Search_Normal.png and search_normal.bmp both answer to "search_normal");
// the first match in name order (ignoring case) wins.
//
// On a screen of device pixel ratio above 1 a file's "<name>@2x" twin from
// the same folder is cut instead, at twice each rectangle, when it is exactly
// twice the file's size; its pieces carry devicePixelRatio 2, so a piece's
// logical size (logicalSize) is the same at every ratio.
//
// One instance per process (instance()), never deleted. GUI thread only.
// Lookups return implicitly shared copies; an unknown id gives a null QPixmap.

#include <QDir>
#include <QFileInfoList>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <QRect>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QMovie;

class CVZSkinObject : public QObject
{
    Q_OBJECT
public:
    static CVZSkinObject* instance();

    // The main map: ids 8-210.
    QPixmap pixmap(int id) const;
    // The top frame: ids 0-2 (top edge, top-left and top-right corners).
    QPixmap titlePixmap(int id) const;
    // The other edges and corners: ids 3-7.
    QPixmap edgePixmap(int id) const;
    // The skin chooser's pictures: 0-3 the button icons, 4-7 the backgrounds
    // of the four skins.
    QPixmap thumbnailPixmap(int id) const;

    // Loads every named picture from the current folder (or ":/Skins").
    void loadSkinImages();
    std::optional<QPixmap> findSkinImage(const QString& name) const;
    QPixmap findBuiltinSkinImage(const QString& name) const;

    QString skinFolder() const { return m_folder.absolutePath(); }
    // Above 1 the pictures are the "@2x" ones.
    qreal devicePixelRatio() const { return m_ratio; }

    // A picture's size in logical pixels, what layouts use, at any ratio.
    static QSize logicalSize(const QPixmap& picture);
    // A picture named by path (":/Skins/x.png") for this screen: its "@2x"
    // twin when the application's device pixel ratio is above 1 and the twin
    // is exactly twice the picture's size, else the picture itself.
    static QPixmap loadPicture(const QString& path);
    // The same choice for an animation file: its twin's path (and `ratio`
    // 2) or the path itself (and 1). A screen ratio of 0 is the
    // application's.
    static QString animationFile(const QString& path, qreal* ratio = nullptr, qreal screenRatio = 0);
    // Plays the animation at `path` in `label` from that file, started. A
    // label shows a movie's frames at their pixel size, so the frames of a
    // twin are handed to it as pictures of their ratio. The movie is the
    // label's child.
    static QMovie* playAnimation(QLabel* label, const QString& path);

    // One piece of a picture file: the rectangle cut from it for a skin id.
    // Values below 0 are taken from the loaded picture of width W and height
    // H: -1 W (for a height: H), -2 W-20, -3 W/3, -4 2*(W/3) (integer division).
    struct Piece
    {
        int id;
        int x, y, width, height;
    };
    struct Image
    {
        const char* name;
        std::vector<Piece> pieces; // empty: the whole picture under `wholeId`
        int wholeId = -1;
    };
    // The load table, in load order; shared with the artwork's check and the
    // benchmark.
    static const std::vector<Image>& images();
    // The chooser's pictures (preview map), loaded the same way.
    static const std::vector<Image>& previewImages();
    // The rectangle a piece takes from a picture of the given size.
    static QRect pieceRect(const Piece& piece, const QSize& pictureSize);

    // Builds a manager on a folder of its own, outside the shared instance
    // (tests and the benchmark); an empty folder means the compiled-in one.
    // A ratio of 0 means the application's device pixel ratio.
    static std::unique_ptr<CVZSkinObject> createForFolder(const QString& folder, qreal devicePixelRatio = 0);

signals:
    // Declared for windows that follow a skin change; nothing emits it yet.
    void skinChanged();

public slots:
    void setSkin(const QString& folder);
    void reloadSkin();

private:
    explicit CVZSkinObject(qreal devicePixelRatio);
    static QString chooseSkinFolder();
    static qreal applicationRatio();
    // The "@2x" twin of a picture from the same listing, or null.
    QPixmap findTwiceIn(const QFileInfoList& entries, const QString& name, const QPixmap& once) const;
    void loadTable(const std::vector<Image>& table, const QFileInfoList& folder, const QFileInfoList& builtin,
                   bool preview);
    static QFileInfoList listFolder(const QDir& folder);
    void storePiece(int id, const QPixmap& piece, bool preview);
    static std::optional<QPixmap> findImageIn(const QFileInfoList& entries, const QString& name);

    QDir m_folder;
    qreal m_ratio = 1;
    QMap<int, QPixmap> m_topFrame;
    QMap<int, QPixmap> m_edgeFrame;
    QMap<int, QPixmap> m_preview;
    QMap<int, QPixmap> m_main;
};

// Makes the compiled-in resources (":/Skins" and the other built-in pictures)
// available; called by the skin manager, callable before it (idempotent).
void initKwzkfResources();
