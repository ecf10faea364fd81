#pragma once
// The strip above the visitor lists: on the left the web-site selector and
// the counts of the chosen sites (visitors, in a chat, invited), on the right
// the clerk's head picture with its status badge, the nick name, and the
// status menu behind the picture. The bar holds no visitor data: the work
// area hands it the sites, the counts and the head information, and listens
// to webSiteItemActive and clerkStatusChange. GUI thread only.
//
// Site names and the nick name come from the service: they are shown as one
// line of plain text, never as markup; a site row's roles keep the name as
// it came.

#include "VZReferObject.h"

#include <QFrame>
#include <QPixmap>
#include <QString>

#include <map>
#include <memory>

class CVZComboBox;
class CVZLabel;
class CVZSkinObject;
class QAction;
class QLabel;
class QSpacerItem;
class QMenu;
class QStandardItem;
class QStandardItemModel;

class CVZFilterBar : public QFrame
{
    Q_OBJECT
public:
    // The selector items' roles besides the display text.
    enum EVZWebsiteRole
    {
        WebsiteNameRole = 33,
        WebsiteIdRole = 34,
    };
    // The id of the first row, which stands for every web site.
    static constexpr int kAllWebsitesId = -1;

    explicit CVZFilterBar(QWidget* parent = nullptr);
    ~CVZFilterBar() override;

    // Each setter rewrites the count text; the work area sets all three in
    // the order visitors, talking, invited.
    void setVisitorCount(int count);
    void setTalkingCount(int count);
    void setInvitedCount(int count);

    // The nick name is always shown; the picture changes only for a status
    // other than the one last shown with a head picture.
    void setClerkHeadInfo(const QString& headPath, int status, const QString& nickName);

    // 0 added, -1 when the site's id has a row already. The first row
    // becomes the current one after every add.
    int addWebsiteRow(TVZWebsiteRefer website);
    // 0 removed, -1 when the id has no row.
    int removeWebsiteRow(TVZWebsiteRefer website);
    void clearWebsites();
    // Stores the name and id again in the roles of the site's row (not its
    // text); -1 when the id has no row.
    int updateWebsiteRow(TVZWebsiteRefer website);
    bool hasWebsiteRow(int websiteId) const;
    // The id's position among the ids that have rows (in id order) less one;
    // -2 when the id has no row.
    int websitePosition(int websiteId) const;

    // The badge painted on a head picture; null for a status without one.
    static QPixmap statusBadge(int status);
    // The skin's picture of a status, shown without a head picture.
    QPixmap statusPicture(int status) const;

    // What the widgets show, for the work area's checks and the tests.
    CVZComboBox* selector() const { return m_selector; }
    QLabel* countLabel() const { return m_countLabel; }
    QLabel* nameLabel() const { return m_nameLabel; }
    CVZLabel* headLabel() const { return m_headLabel; }
    QMenu* statusMenu() const { return m_menu; }
    QAction* onlineAction() const { return m_online; }
    QAction* busyAction() const { return m_busy; }
    QAction* awayAction() const { return m_away; }
    int shownStatus() const { return m_status; }
    QString headPath() const { return m_headPath; }

signals:
    void webSiteItemActive(int websiteId);
    void clerkStatusChange(int status);

public slots:
    void webSiteItemClicked(int row);
    void menuItemClick(QAction* action);
    void showMenu();

private:
    void updateCountText();
    void showHeadPicture(const QString& headPath, int status);

    CVZComboBox* m_selector;
    std::unique_ptr<QStandardItemModel> m_items; // the selector's model
    std::map<int, QStandardItem*> m_rows;        // the model owns the items
    QLabel* m_countLabel;
    QLabel* m_nameLabel;
    // The room the name label leaves of the widest name's, after it: the
    // head picture keeps its place whatever the name's length.
    QSpacerItem* m_nameRoom = nullptr; // owned by the layout
    CVZLabel* m_headLabel;
    QMenu* m_menu;
    QAction* m_online;
    QAction* m_busy;
    QAction* m_away;
    int m_visitorCount = 0;
    int m_talkingCount = 0;
    int m_invitedCount = 0;
    CVZSkinObject* m_skin;
    QString m_headPath;
    int m_status = 0;
    int m_pictureStatus = 0; // the status the head label shows
};

// The work area's builder; a bar without parent goes into its layout.
CVZFilterBar* createFilterBar(QWidget* parent);
