#pragma once

#include "core/security/AccessPolicy.h"
#include "ui/pages/PageIndex.h"

#include <QList>
#include <QString>

class QWidget;

namespace quellora {

class Page;

// One entry of a group's fold-out menu: a page, optionally one of its tabs (-1: none) and
// optionally a PageAction run after the switch.
struct NavSubEntry {
    QString title;
    int pageIndex = 0;
    int tabIndex = -1;
    QString targetAction;
};

// One group button of the side menu. Its id is the page it stands for.
struct NavGroup {
    int id = 0;
    QString section; // header placed before the group; empty: none
    // The pages whose access shows that header; the header does not follow every group under it.
    QList<int> sectionPages;
    char16_t icon = 0;
    QString title;
    QString shortcut; // badge text only; no key is bound to it
    QList<NavSubEntry> subs;
};

// One page of the main window: where it stands in the stack, how it is built, its group in the
// side menu (none when its title is empty: its entries sit in another page's group) and the
// page of the access policy that decides who may open it.
struct PageEntry {
    PageIndex index;
    Page *(*create)(QWidget *parent);
    NavGroup menu;
    AccessPolicy::Page access;
};

// Every page, in the order of the side menu; the pages without a group of their own last.
const QList<PageEntry> &pageTable();
// The entry of a page index; nullptr when there is no such page.
const PageEntry *pageEntry(int pageIndex);

} // namespace quellora
