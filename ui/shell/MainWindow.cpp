#include "ui/shell/MainWindow.h"

#include "core/accounts/UserStore.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "services/portal/SchoolLanServer.h"
#include "ui/pages/Page.h"
#include "ui/pages/PageTable.h"
#include "ui/shell/LoginDialog.h"
#include "ui/shell/SideNavigation.h"
#include "ui/widgets/ElidedLabel.h"
#include "ui/widgets/LongWorkRunner.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

namespace {

// How often an idle desk asks whether its account still stands as it signed in: a few seconds,
// at the cost of one pragma when nothing in the file has changed.
constexpr int kDeskSessionCheckMs = 3000;

QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton *profileButton(const QString &toolTip, char16_t glyph, int glyphSize, const char *role,
                           const char *tone, QWidget *parent) {
    auto *button = new QPushButton(iconGlyph(glyph), parent);
    button->setToolTip(toolTip);
    button->setFont(iconFont(glyphSize));
    button->setFixedSize(26, 26);
    button->setCursor(Qt::PointingHandCursor);
    setStyleRole(button, role, tone);
    return button;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setWindowIcon(QIcon(QStringLiteral(":/assets/icons/png/quellora-128.png")));
    fitMainWindowToScreen(this, 1380, 860, 800, 500);

    auto *central = new QWidget(this);
    auto *centralLayout = new QHBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);

    buildSidebar(central);
    centralLayout->addWidget(sidebarFrame);

    auto *content = new QWidget(central);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    buildHeader(content);

    pageStack = new QStackedWidget(content);
    pageStack->setObjectName(QStringLiteral("pageStack"));
    buildPages();

    contentLayout->addWidget(pageStack, 1);
    centralLayout->addWidget(content, 1);
    setCentralWidget(central);

    buildMenuBar();
    setupTrayIcon();

    connect(BiometricDeviceManager::instance(), &BiometricDeviceManager::punchProcessed, this,
            &MainWindow::onPunchProcessed);
    connect(SchoolLanServer::instance(), &SchoolLanServer::lanActionExecuted, this,
            &MainWindow::onLanActionExecuted);
    // A card read at the desk says what it did (the learner found, marked or not) where the desk
    // can see it, whichever page is on screen.
    connect(BarcodeScannerService::instance(), &BarcodeScannerService::barcodeNotification, this,
            [this](const QString &summary) { statusBar()->showMessage(summary, 10000); });

    // Both start blank: the role permissions below write the session line (which looks up the
    // network address) and the closing retranslation the telemetry.
    // A line longer than the bar is cut to "…" (whole in its tooltip), never mid-letter: the
    // dark theme writes the bar in the window's larger face, where the school's and user's names
    // run out of room at laptop widths.
    const auto statusLabel = [this](const QString &name) {
        auto *label = new ElidedLabel(QString(), this);
        label->setTextFormat(Qt::PlainText);
        label->setObjectName(name);
        label->setMinimumWidth(80);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        return label;
    };
    sandboxStatusLabel = new ElidedLabel(QString(), this);
    sandboxStatusLabel->setTextFormat(Qt::PlainText);
    sandboxStatusLabel->setObjectName(QStringLiteral("sandboxStatusLabel"));
    setStyleRole(sandboxStatusLabel, "chip", "warning");
    sandboxStatusLabel->hide();
    statusBar()->addWidget(sandboxStatusLabel);
    sessionLabel = statusLabel(QStringLiteral("sessionLabel"));
    statusBar()->addWidget(sessionLabel, 1);
    telemetryLabel = statusLabel(QStringLiteral("telemetryLabel"));
    statusBar()->addPermanentWidget(telemetryLabel, 1);
    // A message (a scan punched or refused) is drawn left of the permanent labels, which stretch
    // over the whole bar: the telemetry steps aside while one shows, or the message gets no width.
    connect(statusBar(), &QStatusBar::messageChanged, telemetryLabel,
            [label = telemetryLabel](const QString &message) { label->setVisible(message.isEmpty()); });

    // Queued, so that whoever ran the dialog finishes with its answer first.
    connect(Prompts::events(), &PromptEvents::dialogClosed, this, &MainWindow::releaseHeldActivation,
            Qt::QueuedConnection);
    // Queued, so that the code waiting on the last dialog of an ended session has finished with
    // its answer before anyone signs in.
    connect(Prompts::events(), &PromptEvents::promptsUnwound, this, &MainWindow::openPendingSignIn,
            Qt::QueuedConnection);

    telemetryTimer.setObjectName(QStringLiteral("telemetryTimer"));
    connect(&telemetryTimer, &QTimer::timeout, this, &MainWindow::updateResourceTelemetry);
    telemetryTimer.start(2000);

    applyRolePermissions();
    applyResponsiveLayout();

    // An account changed at another desk is found by the desk's next action (a read, a write, a
    // page switch), inside it, or by this timer on an idle desk: the desk is signed out once
    // that action's own answer has been given.
    deskSessionTimer.setObjectName(QStringLiteral("deskSessionTimer"));
    connect(&deskSessionTimer, &QTimer::timeout, this, &MainWindow::checkDeskSession);
    deskSessionTimer.start(kDeskSessionCheckMs);
    DatabaseManager::instance()->setDeskSignOutHandler(
        [window = QPointer<MainWindow>(this)](const QString &) {
            if (window)
                QMetaObject::invokeMethod(window, &MainWindow::signOutChangedAccount, Qt::QueuedConnection);
        });

    LocalizationManager *localization = LocalizationManager::instance();
    connect(localization, &LocalizationManager::languageChanged, this, &MainWindow::retranslateUi);
    connect(localization, &LocalizationManager::currencyChanged, this, &MainWindow::refreshAllPages);
    connect(localization, &LocalizationManager::curriculumChanged, this, [this] {
        refreshAllPages();
        retranslateUi();
    });
    // Also writes the school's name into the window title and the sidebar, so the build above
    // leaves them blank rather than reading the settings twice.
    retranslateUi();

    // A timer of its own rather than a bare single shot, so a test can see it and run it at once.
    auto *firstRun = new QTimer(this);
    firstRun->setObjectName(QStringLiteral("firstRunTimer"));
    firstRun->setSingleShot(true);
    firstRun->setInterval(350);
    connect(firstRun, &QTimer::timeout, this, &MainWindow::checkFirstRun);
    firstRun->start();
}

void MainWindow::buildSidebar(QWidget *central) {
    sidebarFrame = new QFrame(central);
    sidebarFrame->setObjectName(QStringLiteral("SidebarFrame"));
    sidebarFrame->setFixedWidth(244);
    auto *sidebarLayout = new QVBoxLayout(sidebarFrame);
    sidebarLayout->setContentsMargins(10, 12, 10, 12);
    sidebarLayout->setSpacing(3);

    auto *brandCard = new QFrame(sidebarFrame);
    brandCard->setObjectName(QStringLiteral("SidebarBrandCard"));
    auto *brandLayout = new QHBoxLayout(brandCard);
    brandLayout->setContentsMargins(8, 8, 8, 8);
    brandLayout->setSpacing(10);
    auto *logoFrame = new QFrame(brandCard);
    logoFrame->setFixedSize(36, 36);
    setStyleRole(logoFrame, "logoTile");
    auto *logoLayout = new QVBoxLayout(logoFrame);
    logoLayout->setContentsMargins(0, 0, 0, 0);
    auto *logo = new QLabel(logoFrame);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/icons/png/quellora-48.png"))
                        .scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logoLayout->addWidget(logo, 0, Qt::AlignCenter);
    brandLayout->addWidget(logoFrame);

    brandTextBlock = new QWidget(brandCard);
    brandTextBlock->setObjectName(QStringLiteral("brandTextBlock"));
    brandTextBlock->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto *brandTextLayout = new QVBoxLayout(brandTextBlock);
    brandTextLayout->setContentsMargins(0, 0, 0, 0);
    brandTextLayout->setSpacing(1);
    // A long school name ends in "…" on the card, whole in its tooltip.
    schoolNameLabel = new ElidedLabel(QString(), brandTextBlock);
    schoolNameLabel->setTextFormat(Qt::PlainText);
    schoolNameLabel->setObjectName(QStringLiteral("schoolNameLabel"));
    setStyleRole(schoolNameLabel, "brandName");
    brandSubtitleLabel = plainLabel(QStringLiteral("Principal / Administrator"), brandTextBlock);
    brandSubtitleLabel->setObjectName(QStringLiteral("brandSubtitleLabel"));
    setStyleRole(brandSubtitleLabel, "brandRole");
    brandTextLayout->addWidget(schoolNameLabel);
    brandTextLayout->addWidget(brandSubtitleLabel);
    brandLayout->addWidget(brandTextBlock, 1);
    sidebarLayout->addWidget(brandCard);
    sidebarLayout->addSpacing(4);

    navButtonGroup = new QButtonGroup(this);
    navButtonGroup->setExclusive(true);

    auto *navScroll = new QScrollArea(sidebarFrame);
    navScroll->setWidgetResizable(true);
    navScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    navScroll->setFrameShape(QFrame::NoFrame);
    navScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    // Made in the viewport the scroll area keeps it in: moved there later, the menu and every
    // entry in it would be styled again, a third of the window's construction.
    auto *navContainer = new QWidget(navScroll->viewport());
    navContainer->setObjectName(QStringLiteral("navContainer"));
    // Scoped to the container: a sheet without a selector reaches every widget inside it and
    // would outweigh the application sheet's looks of the menu's buttons.
    navContainer->setStyleSheet(QStringLiteral("QWidget#navContainer { background: transparent; }"));
    auto *navLayout = new QVBoxLayout(navContainer);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(2);
    buildNavigationMenu(navContainer);
    navLayout->addStretch(1);
    navScroll->setWidget(navContainer);
    sidebarLayout->addWidget(navScroll, 1);

    profileCard = new QFrame(sidebarFrame);
    profileCard->setObjectName(QStringLiteral("ProfileCard"));
    setStyleRole(profileCard, "profileCard");
    profileCardLayout = new QBoxLayout(QBoxLayout::LeftToRight, profileCard);
    profileCardLayout->setContentsMargins(8, 8, 8, 8);
    profileCardLayout->setSpacing(6);
    avatarLabel = plainLabel(QStringLiteral("PR"), profileCard);
    avatarLabel->setObjectName(QStringLiteral("avatarLabel"));
    avatarLabel->setFixedSize(32, 32);
    avatarLabel->setAlignment(Qt::AlignCenter);
    setStyleRole(avatarLabel, "avatar");
    profileCardLayout->addWidget(avatarLabel, 0, Qt::AlignCenter);

    profileTextBlock = new QWidget(profileCard);
    profileTextBlock->setObjectName(QStringLiteral("profileTextBlock"));
    profileTextBlock->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    auto *profileTextLayout = new QVBoxLayout(profileTextBlock);
    profileTextLayout->setContentsMargins(0, 0, 0, 0);
    profileTextLayout->setSpacing(0);
    profileNameLabel = new ElidedLabel(QStringLiteral("Administrator"), profileTextBlock);
    profileNameLabel->setTextFormat(Qt::PlainText);
    profileNameLabel->setObjectName(QStringLiteral("profileNameLabel"));
    setStyleRole(profileNameLabel, "profileName");
    profileRoleLabel = plainLabel(QStringLiteral("Principal"), profileTextBlock);
    profileRoleLabel->setObjectName(QStringLiteral("profileRoleLabel"));
    setStyleRole(profileRoleLabel, "profileRole");
    profileTextLayout->addWidget(profileNameLabel);
    profileTextLayout->addWidget(profileRoleLabel);
    profileCardLayout->addWidget(profileTextBlock, 1);

    profileActionsLayout = new QBoxLayout(QBoxLayout::LeftToRight);
    profileActionsLayout->setSpacing(4);
    profileActionsLayout->setContentsMargins(0, 0, 0, 0);
    auto *switchUserButton = profileButton(QStringLiteral("Switch Signed-In User"), 0xF0C0, 11, "toolButton",
                                           "accent", profileCard);
    switchUserButton->setObjectName(QStringLiteral("switchUserButton"));
    connect(switchUserButton, &QPushButton::clicked, this, &MainWindow::switchSignedInUser);
    themeButton = profileButton(QStringLiteral("Toggle Light / Dark Theme"), 0xF186, 11, "themeButton",
                                nullptr, profileCard);
    themeButton->setObjectName(QStringLiteral("themeButton"));
    connect(themeButton, &QPushButton::clicked, this, &MainWindow::toggleDarkLightMode);
    auto *qrButton = profileButton(QStringLiteral("Scan QR for Phone / Laptop"), 0xF3CD, 12, "toolButton",
                                   nullptr, profileCard);
    qrButton->setObjectName(QStringLiteral("qrPortalButton"));
    connect(qrButton, &QPushButton::clicked, this, &MainWindow::showMobileQrPortalDialog);
    profileActionsLayout->addWidget(switchUserButton);
    profileActionsLayout->addWidget(themeButton);
    profileActionsLayout->addWidget(qrButton);
    profileCardLayout->addLayout(profileActionsLayout);
    sidebarLayout->addWidget(profileCard);
}

void MainWindow::buildNavigationMenu(QWidget *container) {
    auto *layout = static_cast<QVBoxLayout *>(container->layout());
    for (const NavGroup &group : sideNavigationTable()) {
        if (!group.section.isEmpty()) {
            auto *header = plainLabel(group.section, container);
            header->setProperty("class", QStringLiteral("SidebarSection"));
            sectionHeaders.append({group.section, header});
            layout->addWidget(header);
        }

        NavGroupItem item;
        item.id = group.id;
        item.title = group.title;
        item.button = new QPushButton(container);
        item.button->setProperty("class", QStringLiteral("NavButton"));
        item.button->setObjectName(QStringLiteral("NavBtn"));
        item.button->setCheckable(true);
        item.button->setCursor(Qt::PointingHandCursor);
        item.button->setToolTip(group.title);
        auto *row = new QHBoxLayout(item.button);
        row->setContentsMargins(10, 6, 8, 6);
        row->setSpacing(8);
        item.iconLabel = plainLabel(iconGlyph(group.icon), item.button);
        item.iconLabel->setProperty("class", QStringLiteral("NavIcon"));
        setStyleRole(item.iconLabel, "navIcon");
        item.iconLabel->setFont(iconFont(12));
        item.iconLabel->setFixedWidth(18);
        item.iconLabel->setAlignment(Qt::AlignCenter);
        row->addWidget(item.iconLabel);
        item.titleLabel = new ElidedLabel(group.title, item.button);
        item.titleLabel->setTextFormat(Qt::PlainText);
        item.titleLabel->setProperty("class", QStringLiteral("NavText"));
        setStyleRole(item.titleLabel, "navTitle");
        item.titleLabel->setFont(uiFont(10, false));
        row->addWidget(item.titleLabel, 1);
        if (!group.shortcut.isEmpty()) {
            item.shortcutBadge = plainLabel(group.shortcut, item.button);
            item.shortcutBadge->setObjectName(QStringLiteral("NavShortcut"));
            row->addWidget(item.shortcutBadge);
            // The key the badge shows opens the group as a click on it does, while the group is
            // there for the signed-in role: a badge promised a key that did nothing.
            auto *key = new QShortcut(QKeySequence(group.shortcut), this);
            QPushButton *button = item.button;
            connect(key, &QShortcut::activated, button, [button] {
                if (button->isEnabled() && button->isVisibleTo(button->window())) button->click();
            });
        }
        item.chevronLabel =
            plainLabel(iconGlyph(group.id == DashboardPageIndex ? 0xF078 : 0xF054), item.button);
        item.chevronLabel->setFont(iconFont(9));
        setStyleRole(item.chevronLabel, "navChevron");
        item.chevronLabel->setFixedWidth(12);
        item.chevronLabel->setAlignment(Qt::AlignCenter);
        row->addWidget(item.chevronLabel);
        for (QLabel *label : {item.iconLabel, item.titleLabel, item.shortcutBadge, item.chevronLabel})
            if (label) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        item.button->setChecked(group.id == DashboardPageIndex);
        navButtonGroup->addButton(item.button, group.id);
        layout->addWidget(item.button);

        item.subMenu = new QWidget(container);
        auto *subLayout = new QVBoxLayout(item.subMenu);
        subLayout->setContentsMargins(26, 2, 4, 4);
        subLayout->setSpacing(2);
        for (const NavSubEntry &sub : group.subs) {
            NavSubItem subItem;
            subItem.parentId = group.id;
            subItem.pageIndex = sub.pageIndex;
            subItem.tabIndex = sub.tabIndex;
            subItem.targetAction = sub.targetAction;
            subItem.groupTitle = group.title;
            subItem.subTitle = sub.title;
            subItem.button = new QPushButton(item.subMenu);
            subItem.button->setProperty("class", QStringLiteral("SubNavButton"));
            subItem.button->setCheckable(true);
            subItem.button->setCursor(Qt::PointingHandCursor);
            auto *subRow = new QHBoxLayout(subItem.button);
            subRow->setContentsMargins(8, 4, 8, 4);
            subRow->setSpacing(8);
            subItem.bulletLabel = plainLabel(QStringLiteral("•"), subItem.button);
            setStyleRole(subItem.bulletLabel, "subNavBullet");
            subItem.bulletLabel->setFixedWidth(10);
            subItem.bulletLabel->setAlignment(Qt::AlignCenter);
            subItem.textLabel = plainLabel(sub.title, subItem.button);
            setStyleRole(subItem.textLabel, "subNavText");
            subItem.bulletLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            subItem.textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            subRow->addWidget(subItem.bulletLabel);
            subRow->addWidget(subItem.textLabel, 1);
            subItem.button->setChecked(group.id == DashboardPageIndex && item.subItems.isEmpty());
            const int parentId = subItem.parentId, pageIndex = subItem.pageIndex, tabIndex = subItem.tabIndex;
            const QString action = subItem.targetAction;
            const int position = int(navSubItems.size());
            connect(subItem.button, &QPushButton::clicked, this,
                    [this, parentId, pageIndex, tabIndex, action, position] {
                        openSubEntry(parentId, pageIndex, tabIndex, action, position);
                    });
            subLayout->addWidget(subItem.button);
            item.subItems.append(subItem);
            navSubItems.append(subItem);
        }
        item.subMenu->setVisible(group.id == DashboardPageIndex);
        layout->addWidget(item.subMenu);

        const int id = group.id;
        connect(item.button, &QPushButton::clicked, this, [this, id] { toggleParentMenu(id); });
        navGroupItems.append(item);
    }
    // Flagged before anything of the menu is styled: a flag put on a styled widget styles it
    // again, and measuring a row styles what is in it.
    refreshNavigationStyles();
    // A push button sizes itself by its own text, which it has none of; its row decides.
    const auto fitToRow = [](QPushButton *button) {
        button->setMinimumHeight(button->layout()->sizeHint().height());
    };
    for (const NavGroupItem &item : std::as_const(navGroupItems)) {
        fitToRow(item.button);
        for (const NavSubItem &subItem : item.subItems)
            fitToRow(subItem.button);
    }
}

void MainWindow::buildHeader(QWidget *content) {
    auto *header = new QFrame(content);
    header->setObjectName(QStringLiteral("TopHeaderBar"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(8);
    const QFont chipFont = uiFont(10, true);

    collapseButton = new QPushButton(QStringLiteral("☰"), header);
    collapseButton->setObjectName(QStringLiteral("collapseButton"));
    collapseButton->setToolTip(QStringLiteral("Collapse / Expand Menu Sidebar"));
    collapseButton->setFixedSize(32, 30);
    collapseButton->setCursor(Qt::PointingHandCursor);
    setStyleRole(collapseButton, "collapse");
    connect(collapseButton, &QPushButton::clicked, this,
            [this] { setSidebarCollapsed(!sidebarCollapsed, true); });
    row->addWidget(collapseButton);

    breadcrumbLabel = new ElidedLabel(QStringLiteral("Overview"), header);
    breadcrumbLabel->setTextFormat(Qt::PlainText);
    breadcrumbLabel->setObjectName(QStringLiteral("breadcrumbLabel"));
    breadcrumbLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    breadcrumbLabel->setMinimumWidth(60);
    setStyleRole(breadcrumbLabel, "breadcrumb");
    row->addWidget(breadcrumbLabel);

    sandboxButton = new QPushButton(QStringLiteral("Sandbox Active"), header);
    sandboxButton->setObjectName(QStringLiteral("sandboxButton"));
    sandboxButton->setCursor(Qt::PointingHandCursor);
    setStyleRole(sandboxButton, "chip", "warning");
    sandboxButton->hide();
    connect(sandboxButton, &QPushButton::clicked, this, [this] { switchToPage(BackupPageIndex); });
    row->addWidget(sandboxButton);
    row->addStretch();

    saveStatusChip = plainLabel(glyphText(0xF058, QStringLiteral("All changes saved")), header);
    saveStatusChip->setObjectName(QStringLiteral("saveStatusChip"));
    saveStatusChip->setFont(chipFont);
    setStyleRole(saveStatusChip, "chip", "ok");
    row->addWidget(saveStatusChip);

    // Teachers' names are long beside the chip's width: its text ends in "…" rather than a cut letter.
    classesChip = new ElidedLabel(glyphText(0xF0F3, QStringLiteral("No upcoming classes scheduled")), header);
    classesChip->setTextFormat(Qt::PlainText);
    classesChip->setObjectName(QStringLiteral("classesChip"));
    classesChip->setFont(chipFont);
    classesChip->setMaximumWidth(270);
    setStyleRole(classesChip, "chip", "info");
    row->addWidget(classesChip);

    phoneSyncButton = new QPushButton(glyphText(0xF3CD, QStringLiteral("Phone Sync")), header);
    phoneSyncButton->setObjectName(QStringLiteral("phoneSyncButton"));
    phoneSyncButton->setFont(chipFont);
    phoneSyncButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setStyleRole(phoneSyncButton, "chip");
    connect(phoneSyncButton, &QPushButton::clicked, this, &MainWindow::showMobileQrPortalDialog);
    row->addWidget(phoneSyncButton);

    offlineChip = plainLabel(glyphText(0xF1EB, QStringLiteral("Offline Ready")), header);
    offlineChip->setObjectName(QStringLiteral("offlineChip"));
    offlineChip->setFont(chipFont);
    setStyleRole(offlineChip, "chip");
    row->addWidget(offlineChip);

    newStudentButton = new QPushButton(glyphText(0xF067, QStringLiteral("New Student")), header);
    newStudentButton->setObjectName(QStringLiteral("newStudentButton"));
    newStudentButton->setFont(chipFont);
    newStudentButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    setStyleRole(newStudentButton, "headerAction");
    connect(newStudentButton, &QPushButton::clicked, this, &MainWindow::enrolNewLearner);
    row->addWidget(newStudentButton);

    content->layout()->addWidget(header);
    header->installEventFilter(this);
}

void MainWindow::buildPages() {
    // Each page is built when first shown or asked for: building all seventeen held the window's
    // first paint for over half a second. A stand-in keeps the stack's numbering until then.
    pages.fill(nullptr, PageCount);
    for (int index = 0; index < PageCount; ++index)
        pageStack->addWidget(new QWidget(pageStack));
    buildPage(DashboardPageIndex);
}

void MainWindow::buildPage(int index) {
    const PageEntry *entry = pageEntry(index);
    Page *page = entry->create(pageStack);
    QWidget *standIn = pageStack->widget(index);
    const bool shown = pageStack->currentIndex() == index;
    pageStack->insertWidget(index, page);
    pageStack->removeWidget(standIn);
    delete standIn;
    if (shown) pageStack->setCurrentIndex(index);
    pages[index] = page;
    connect(page, &Page::navigateRequested, this, &MainWindow::switchToPage);
    connect(page, &Page::pageTabRequested, this,
            [this](int pageIndex, int tabIndex) { switchToSubMenu(pageIndex, pageIndex, tabIndex); });
    // A tab chosen on the page itself moves the side menu's mark with it.
    if (QTabWidget *tabs = menuTabsOf(page))
        connect(tabs, &QTabWidget::currentChanged, this, [this, index] {
            if (pageStack->currentIndex() == index) markSubEntry(entryForPage(index), index);
        });
    connect(page, &Page::schoolDataChanged, this, [this] {
        retranslateUi();
        refreshAllPages();
    });
    connect(page, &Page::schoolRestored, this, &MainWindow::confirmSignedInUserAfterRestore);
}

void MainWindow::adoptSignedInUser(const UserRecord &user) {
    DatabaseManager::instance()->signInAtDesk(user);
    // Before anything is shown to the new user: what each page holds was read under the
    // previous user's scope.
    for (int index = 0; index < PageCount; ++index)
        if (Page *page = builtPageAt(index)) page->signedInUserChanged();
    applyRolePermissions();
}

void MainWindow::confirmSignedInUserAfterRestore() {
    DatabaseManager *database = DatabaseManager::instance();
    const UserRecord signedIn = database->currentUser();
    // An account that could not be read is no account confirmed: the window signs out, as for one gone.
    const Fetched<std::optional<UserRecord>> read =
        signedIn.username.isEmpty() ? Fetched<std::optional<UserRecord>>::rows(std::nullopt)
                                    : database->accounts().findAccount(signedIn.username);
    const std::optional<UserRecord> account = read.ok() ? read.value() : std::nullopt;
    if (account && account->active && account->role == signedIn.role) {
        // The restored file's own record of the account (its id, its name) from now on; what the
        // pages kept was worked out from the replaced school.
        adoptSignedInUser(*account);
        return;
    }
    // The school now open knows nobody by the previous user's name and role: nothing stays open to
    // them while someone signs in to it.
    signOutAndSignInAgain(QString());
}

void MainWindow::checkDeskSession() {
    // Told through the sign-out handler, which queues signOutChangedAccount.
    DatabaseManager::instance()->checkDeskSession();
}

void MainWindow::signOutChangedAccount() {
    // A long part's progress window holds every other window's keys: the sign-in window waits
    // until the part has ended, or it would open taking no input.
    if (longWorkUnderway()) {
        whenNoLongWork(this, [this] { signOutChangedAccount(); });
        return;
    }
    // Signed in again meanwhile (the switch-user window was open): nothing to do.
    const QString why = DatabaseManager::instance()->deskSignOutReason();
    if (!why.isEmpty()) signOutAndSignInAgain(why);
}

void MainWindow::signOutAndSignInAgain(const QString &why) {
    const bool typedLost = closeSessionWindows();
    // The dashboard first, so that the page on screen is not read once more for nobody on its
    // way out.
    showPage(DashboardPageIndex);
    adoptSignedInUser(UserRecord());
    const bool lost = typedLost || (pendingSignIn && pendingSignIn->typedLost);
    pendingSignIn = PendingSignIn{why, lost};
    // Opened inside the loop of a dialog of the ended session, the sign-in window would hand
    // that dialog, and the code waiting on its answer, to whoever signs in next.
    if (Prompts::promptsRunning() == 0) openPendingSignIn();
}

bool MainWindow::closeSessionWindows() {
    const bool typedLost = Prompts::endSession();
    // A window the prompts did not open (one Qt shows by itself, a menu left open) goes too; a
    // progress window stays with the work it shows, which the sign-out waits for.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible() || qobject_cast<QProgressDialog *>(window)) continue;
        if (auto *dialog = qobject_cast<QDialog *>(window))
            dialog->reject();
        else
            window->close();
    }
    return typedLost;
}

void MainWindow::openPendingSignIn() {
    if (!pendingSignIn || Prompts::promptsRunning() > 0) return;
    const PendingSignIn signIn = *std::exchange(pendingSignIn, std::nullopt);
    Prompts::beginSession();
    LoginDialog dialog(this, LoginDialog::Purpose::SwitchUser);
    QStringList reason;
    if (!signIn.why.isEmpty()) reason << signIn.why;
    if (signIn.typedLost) reason << QStringLiteral("What was typed in the open form was not saved.");
    if (!reason.isEmpty()) dialog.showReason(reason.join(QStringLiteral("\n\n")));
    if (Prompts::instance()->exec(&dialog) == QDialog::Accepted) {
        adoptSignedInUser(dialog.signedInUser());
        switchToPage(DashboardPageIndex);
        return;
    }
    quitProgram();
}

Page *MainWindow::pageAt(int index) {
    if (index < 0 || index >= pages.size()) return nullptr;
    if (!pages.at(index)) buildPage(index);
    return pages.at(index);
}

Page *MainWindow::builtPageAt(int index) const {
    return index >= 0 && index < pages.size() ? pages.at(index) : nullptr;
}

void MainWindow::refreshPage(int index) {
    Page *page = pageAt(index);
    if (!page) return;
    page->refreshNow();
    emit pageRefreshed(index);
}

void MainWindow::refreshAllPages() {
    // Only the page on screen reads now; the others read when next shown.
    const int shown = pageStack ? pageStack->currentIndex() : -1;
    markPagesStaleExcept(shown);
    refreshPage(shown);
}

void MainWindow::markPagesStaleExcept(int shown) {
    for (int index = 0; index < PageCount; ++index)
        if (Page *page = builtPageAt(index); page && index != shown) page->markStale();
}

} // namespace quellora
