#include "VZSkinObject.h"

#include "VZUIUtility.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QMovie>

namespace {

constexpr int kWhole = -1;
constexpr int kLessTwenty = -2;
constexpr int kThird = -3;
constexpr int kTwoThirds = -4;

// The one ratio the artwork is drawn for besides 1.
constexpr int kTwiceRatio = 2;
const QString kTwiceSuffix = QStringLiteral("@2x");

// Pieces stacked top to bottom, each w x h, given to the ids in order.
std::vector<CVZSkinObject::Piece> rows(std::initializer_list<int> ids, int w, int h)
{
    std::vector<CVZSkinObject::Piece> pieces;
    int y = 0;
    for (int id : ids) {
        pieces.push_back({id, 0, y, w, h});
        y += h;
    }
    return pieces;
}

CVZSkinObject::Image whole(const char* name, int id)
{
    return {name, {}, id};
}

// The four font buttons: the first row serves the normal and disabled ids, the
// second the pressed and hover ones.
CVZSkinObject::Image fontButton(const char* name, int first)
{
    return {name,
            {{first, 0, 0, kWhole, 19},
             {first + 1, 0, 19, kWhole, 19},
             {first + 2, 0, 19, kWhole, 19},
             {first + 3, 0, 0, kWhole, 19}}};
}

int resolve(int value, const QSize& size, bool height)
{
    const int w = size.width();
    switch (value) {
    case kWhole:
        return height ? size.height() : w;
    case kLessTwenty:
        return w - 20;
    case kThird:
        return w / 3;
    case kTwoThirds:
        return 2 * (w / 3);
    default:
        return value;
    }
}

CVZSkinObject* g_instance = nullptr;

} // namespace

void initKwzkfResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(kwzkf_resources);
        return true;
    }();
    (void)done;
}

const std::vector<CVZSkinObject::Image>& CVZSkinObject::images()
{
    static const std::vector<Image> table = {
        {"mix_button", rows({18, 19, 20}, 25, 23)},
        {"max_button", rows({12, 13, 14}, 25, 23)},
        {"close_button", rows({21, 22, 23}, 25, 23)},
        {"close_button_transparent", rows({24, 25, 26}, 20, 20)},
        {"mini_button_transparent", rows({27, 28, 29}, 20, 20)},
        {"simple_button", rows({30, 31, 32}, 20, 20)},
        {"profess_button", rows({33, 34, 35}, 20, 20)},
        {"restore_button", rows({15, 16, 17}, 25, 23)},
        {"platform_button", rows({51, 52, 53}, 85, 32)},
        {"management_button", rows({54, 55, 56}, 85, 32)},
        whole("talking_online", 142),
        whole("talking_offline", 143),
        whole("visitor_online", 140),
        whole("visitor_offline", 141),
        whole("visitor_busy", 144),
        whole("visitor_leave", 145),
        {"send_file",
         {{57, 0, 0, 32, 30},
          {60, 0, 30, 32, 30},
          {59, 0, 60, 32, 30},
          {58, 0, 90, 32, 30},
          {61, 0, 120, 32, 30},
          {62, 32, 0, 16, 30},
          {65, 32, 30, 16, 30},
          {64, 32, 60, 16, 30},
          {63, 32, 90, 16, 30},
          {66, 32, 120, 16, 30}}},
        {"transfer_clerk", rows({67, 68, 69, 70}, 32, 30)},
        {"lock_visitor", rows({71, 72, 73, 74}, 32, 30)},
        {"unlock_visitor", rows({75, 76, 77, 78}, 32, 30)},
        {"home", rows({85, 86, 87}, 23, 23)},
        {"back", rows({82, 83, 84}, 23, 23)},
        {"next", rows({79, 80, 81}, 23, 23)},
        {"refresh", rows({88, 89, 90}, 23, 23)},
        whole("search_normal", 91),
        whole("search_hover", 92),
        whole("search_press", 93),
        whole("setting_normal", 94),
        whole("setting_over", 95),
        whole("setting_press", 96),
        whole("login_background", 205),
        whole("login_title", 204),
        whole("frequent_sentence_title", 206),
        whole("transfer_title", 207),
        whole("setting_title", 208),
        whole("visitor_card_title", 209),
        whole("conversations_title", 210),
        {"back_ground",
         {{1, 0, 0, 4, 37},
          {0, 4, 0, 40, 37},
          {2, 44, 0, 4, 37},
          {3, 0, 38, 4, 254},
          {4, 0, 296, 4, 4},
          {5, 44, 38, 4, 254},
          {6, 4, 296, 40, 4},
          {7, 44, 296, 4, 4},
          {8, 4, 38, 40, 254}}},
        {"system_menu", rows({9, 10, 11}, 100, 27)},
        whole("pulldown_button", 190),
        whole("frequent_floder", 169),
        whole("frequent_file", 170),
        {"res_tool",
         {{187, 0, 0, 11, 11},
          {186, 0, 21, 11, 11},
          {146, 2, 41, 10, 10},
          {147, 2, 60, 10, 10},
          {203, 0, 79, 13, 13},
          {182, 0, 101, 14, 10},
          {183, 0, 121, 14, 10},
          {184, 0, 141, 14, 10},
          {185, 0, 160, 14, 10}}},
        whole("visitor_new", 171),
        whole("visitor_new_offline", 172),
        whole("visitor_old", 173),
        whole("visitor_old_offline", 174),
        whole("visitor_purpose", 177),
        whole("visitor_purpose_offline", 178),
        whole("computer", 179),
        whole("mobile", 180),
        whole("wechat", 181),
        whole("visitor_vip", 175),
        whole("visitor_vip_offline", 176),
        {"skinbutton",
         {{36, 0, 0, kThird, kWhole}, {38, kThird, 0, kThird, kWhole}, {37, kTwoThirds, 0, kThird, kWhole}}},
        {"button",
         {{43, 0, 0, kLessTwenty, 24},
          {44, 0, 24, kLessTwenty, 24},
          {45, 0, 48, kLessTwenty, 24},
          {46, 0, 72, kLessTwenty, 24},
          {39, 0, 0, kWhole, 24},
          {40, 0, 24, kWhole, 24},
          {41, 0, 48, kWhole, 24},
          {42, 0, 72, kWhole, 24}}},
        {"changekey", rows({47, 48, 49, 50}, kWhole, 24)},
        {"screen_cut_tool", rows({101, 102, 103, 104}, kWhole, 24)},
        {"chat_history_tool", rows({113, 114, 115, 116}, kWhole, 24)},
        {"calc_tool", rows({117, 118, 119, 120}, kWhole, 24)},
        {"font_tool", rows({97, 98, 99, 100}, kWhole, 24)},
        {"picture_tool", rows({105, 106, 107, 108}, kWhole, 24)},
        {"face_tool", rows({109, 110, 111, 112}, kWhole, 24)},
        fontButton("font_underline", 125),
        fontButton("font_bold", 121),
        fontButton("font_italic", 129),
        fontButton("font_color", 133),
        {"float_tip_close", rows({137, 138, 139}, 9, 9)},
        {"project_image",
         {{168, 16, 0, 16, 16},  {160, 0, 0, 16, 16},  {161, 16, 0, 16, 16},  {163, 32, 0, 16, 16},
          {162, 48, 0, 16, 16},  {148, 0, 17, 16, 16}, {149, 16, 17, 16, 16}, {150, 32, 17, 16, 16},
          {151, 48, 17, 16, 16}, {152, 0, 33, 16, 16}, {153, 16, 33, 16, 16}, {154, 32, 33, 16, 16},
          {155, 48, 33, 16, 16}, {156, 0, 49, 16, 16}, {157, 16, 49, 16, 16}, {158, 32, 49, 16, 16},
          {159, 48, 49, 16, 16}, {166, 16, 0, 16, 16}, {165, 0, 65, 16, 16},  {167, 16, 65, 16, 16},
          {164, 0, 85, 32, 32}}},
        {"setting_sound_play", rows({191, 192, 193}, 16, 16)},
        {"setting_file_open", rows({194, 195}, 22, 19)},
        {"menu_icon", rows({197, 198, 199, 200, 201, 202}, 16, 16)},
        whole("menu_selected", 196),
        {"close_expand", {{188, 0, 0, 11, 11}, {189, 11, 0, 11, 11}}},
    };
    return table;
}

const std::vector<CVZSkinObject::Image>& CVZSkinObject::previewImages()
{
    // Our own choice of files for the chooser: four button icons and four
    // tiles that fill its background.
    static const std::vector<Image> table = {
        {"skin_thumbnail", rows({0, 1, 2, 3}, 60, 40)},
        {"skin_tile", rows({4, 5, 6, 7}, 48, 48)},
    };
    return table;
}

QRect CVZSkinObject::pieceRect(const Piece& piece, const QSize& size)
{
    return QRect(resolve(piece.x, size, false), resolve(piece.y, size, true),
                 resolve(piece.width, size, false), resolve(piece.height, size, true));
}

CVZSkinObject* CVZSkinObject::instance()
{
    if (!g_instance) {
        // Registered before it loads, so a lookup during the load finds it.
        g_instance = new CVZSkinObject(applicationRatio());
        g_instance->setSkin(chooseSkinFolder());
    }
    return g_instance;
}

std::unique_ptr<CVZSkinObject> CVZSkinObject::createForFolder(const QString& folder, qreal devicePixelRatio)
{
    std::unique_ptr<CVZSkinObject> skin(
        new CVZSkinObject(devicePixelRatio > 0 ? devicePixelRatio : applicationRatio()));
    skin->setSkin(folder.isEmpty() ? QStringLiteral(":/Skins") : QDir::cleanPath(folder));
    return skin;
}

CVZSkinObject::CVZSkinObject(qreal devicePixelRatio) : m_ratio(devicePixelRatio)
{
    initKwzkfResources();
}

qreal CVZSkinObject::applicationRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QSize CVZSkinObject::logicalSize(const QPixmap& picture)
{
    return (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
}

QPixmap CVZSkinObject::loadPicture(const QString& path)
{
    QPixmap once(path);
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (once.isNull() || applicationRatio() <= 1 || dot <= path.lastIndexOf(QLatin1Char('/')))
        return once;
    QPixmap twice(path.left(dot) + kTwiceSuffix + path.mid(dot));
    if (twice.size() != once.size() * kTwiceRatio)
        return once;
    twice.setDevicePixelRatio(kTwiceRatio);
    return twice;
}

QString CVZSkinObject::animationFile(const QString& path, qreal* ratio, qreal screenRatio)
{
    if (ratio != nullptr)
        *ratio = 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if ((screenRatio > 0 ? screenRatio : applicationRatio()) <= 1 ||
        dot <= path.lastIndexOf(QLatin1Char('/')))
        return path;
    const QString twin = path.left(dot) + kTwiceSuffix + path.mid(dot);
    const QSize once = QImageReader(path).size();
    if (!once.isValid() || QImageReader(twin).size() != once * kTwiceRatio)
        return path;
    if (ratio != nullptr)
        *ratio = kTwiceRatio;
    return twin;
}

QMovie* CVZSkinObject::playAnimation(QLabel* label, const QString& path)
{
    qreal ratio = 1;
    auto* movie = new QMovie(animationFile(path, &ratio), QByteArray(), label);
    if (ratio > 1) {
        QObject::connect(movie, &QMovie::frameChanged, label, [label, movie, ratio]() {
            QPixmap frame = movie->currentPixmap();
            frame.setDevicePixelRatio(ratio);
            label->setPixmap(frame);
        });
    } else {
        label->setMovie(movie);
    }
    movie->start();
    return movie;
}

QString CVZSkinObject::chooseSkinFolder()
{
    const QString folder = uiSkinFolder();
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return QDir::cleanPath(folder);
    return QStringLiteral(":/Skins");
}

QPixmap CVZSkinObject::pixmap(int id) const
{
    return m_main.value(id);
}

QPixmap CVZSkinObject::titlePixmap(int id) const
{
    return m_topFrame.value(id);
}

QPixmap CVZSkinObject::edgePixmap(int id) const
{
    return m_edgeFrame.value(id);
}

QPixmap CVZSkinObject::thumbnailPixmap(int id) const
{
    return m_preview.value(id);
}

void CVZSkinObject::setSkin(const QString& folder)
{
    m_folder = QDir(folder);
    m_topFrame.clear();
    m_edgeFrame.clear();
    m_preview.clear();
    loadSkinImages();
}

void CVZSkinObject::reloadSkin()
{
    setSkin(m_folder.absolutePath());
}

void CVZSkinObject::loadSkinImages()
{
    // Each folder is listed once for the whole load; a lookup in the listing
    // answers as findSkinImage/findBuiltinSkinImage would.
    const QFileInfoList folder = listFolder(m_folder);
    const QFileInfoList builtin = listFolder(QDir(QStringLiteral(":/Skins")));
    loadTable(images(), folder, builtin, false);
    loadTable(previewImages(), folder, builtin, true);
}

void CVZSkinObject::loadTable(const std::vector<Image>& table, const QFileInfoList& folder,
                              const QFileInfoList& builtin, bool preview)
{
    for (const Image& image : table) {
        const QString name = QString::fromLatin1(image.name);
        std::optional<QPixmap> found = findImageIn(folder, name);
        const QFileInfoList& source = found ? folder : builtin;
        const QPixmap picture = found ? *found : findImageIn(builtin, name).value_or(QPixmap());
        // The cuts are taken from the 1x picture's size in both cases.
        const QPixmap twice = findTwiceIn(source, name, picture);
        if (image.pieces.empty()) {
            storePiece(image.wholeId, twice.isNull() ? picture : twice, preview);
            continue;
        }
        for (const Piece& piece : image.pieces) {
            const QRect cut = pieceRect(piece, picture.size());
            QPixmap part;
            if (!twice.isNull()) {
                part = twice.copy(QRect(cut.topLeft() * kTwiceRatio, cut.size() * kTwiceRatio));
                part.setDevicePixelRatio(kTwiceRatio);
            } else if (!picture.isNull()) {
                part = picture.copy(cut);
            }
            storePiece(piece.id, part, preview);
        }
    }
}

QPixmap CVZSkinObject::findTwiceIn(const QFileInfoList& entries, const QString& name,
                                   const QPixmap& once) const
{
    // A twin of another size belongs to another drawing: cutting it would
    // mix pieces, so the 1x picture serves.
    if (m_ratio <= 1 || once.isNull())
        return QPixmap();
    QPixmap twice = findImageIn(entries, name + kTwiceSuffix).value_or(QPixmap());
    if (twice.size() != once.size() * kTwiceRatio)
        return QPixmap();
    twice.setDevicePixelRatio(kTwiceRatio);
    return twice;
}

void CVZSkinObject::storePiece(int id, const QPixmap& piece, bool preview)
{
    if (preview)
        m_preview.insert(id, piece);
    else if (id <= 2)
        m_topFrame.insert(id, piece);
    else if (id <= 7)
        m_edgeFrame.insert(id, piece);
    else
        m_main.insert(id, piece);
}

QFileInfoList CVZSkinObject::listFolder(const QDir& folder)
{
    // Files, hidden ones included, links left out, in the folder's default
    // order (by name, ignoring case).
    return folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
}

std::optional<QPixmap> CVZSkinObject::findImageIn(const QFileInfoList& entries, const QString& name)
{
    // The first entry whose lower-case name before the first "." matches
    // decides, even when it cannot be decoded.
    for (const QFileInfo& entry : entries) {
        const QString fileName = entry.fileName().toLower();
        const int dot = fileName.indexOf(QLatin1Char('.'));
        if ((dot < 0 ? fileName : fileName.left(dot)) == name)
            return QPixmap(entry.filePath());
    }
    return std::nullopt;
}

std::optional<QPixmap> CVZSkinObject::findSkinImage(const QString& name) const
{
    return findImageIn(listFolder(m_folder), name);
}

QPixmap CVZSkinObject::findBuiltinSkinImage(const QString& name) const
{
    return findImageIn(listFolder(QDir(QStringLiteral(":/Skins"))), name).value_or(QPixmap());
}
