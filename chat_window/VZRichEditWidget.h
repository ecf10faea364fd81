#pragma once
// The chat input box: rich text in which emoticons and pictures are images
// of the document, named by their key (an emoticon's symbol or a picture's
// file name); the sending code reads those names back. Animated images play
// in place: one QMovie per name repaints every image of that name, from the
// insertion until clearContent() or the widget's end. A picture or emoticon
// copied from the chat log comes back as that emoticon when it is one;
// every other pasted or dropped picture goes to the chat panel through
// signalInsertExternalEmotion. Ctrl+Enter means Enter here (which of the
// two sends is decided by the panel's event filter, before this widget).
// Children (menu, actions, movies) are owned by the widget; GUI thread only.

#include <QHash>
#include <QList>
#include <QTextEdit>
#include <QUrl>

class QAction;
class QMenu;
class QMimeData;
class QMovie;

class CVZRichEditWidget : public QTextEdit
{
    Q_OBJECT
public:
    // Clipboard formats the chat log writes for a copied picture or emoticon.
    static const char* const kImageNameFormat; // "emotion/imagename"
    static const char* const kImageUrlFormat;  // "emotion/imageurl"
    static const char* const kQtImageFormat;   // "application/x-qt-image"

    // Answers of addAnimation and insertEmotion.
    enum EVZAnimationResult
    {
        kAnimationStarted = 0,
        kAnimationFileUnreadable = -1,
        kAnimationAlreadyRunning = -2
    };

    explicit CVZRichEditWidget(QWidget* parent = nullptr);
    ~CVZRichEditWidget() override;

    // Inserts an image named `name` at the cursor and animates it from `file`.
    int insertEmotion(const QString& name, const QString& file);
    int addAnimation(const QUrl& url, const QString& file);
    // Empties the box after a send: text, images and animations.
    void clearContent();

    QMenu* editMenu() const { return m_menu; }
    QAction* cutAction() const { return m_cutAction; }
    QAction* copyAction() const { return m_copyAction; }
    QAction* pasteAction() const { return m_pasteAction; }
    QAction* selectAllAction() const { return m_selectAllAction; }
    int animationCount() const { return m_movies.size(); }

signals:
    void signalInsertExternalEmotion(const QMimeData* data);

public slots:
    void animate(int frame);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A dragged image is taken as a pasted one.
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    QMenu* m_menu;
    QAction* m_cutAction;
    QAction* m_copyAction;
    QAction* m_pasteAction;
    QAction* m_selectAllAction;
    QList<QUrl> m_animatedUrls;
    QList<QMovie*> m_movies; // children of the widget
    QHash<QMovie*, QUrl> m_movieUrls;
    // The device pixel ratio a movie's frames are drawn for (2 for a twin).
    QHash<QMovie*, qreal> m_movieRatios;
};
