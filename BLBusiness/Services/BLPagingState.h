#pragma once
// Where a paged list stands, and the one paging rule that every list
// follows: the home feed, the global feed, the upcoming lives, the resident
// hosts, the follow and fan lists and a user's lives. Each list keeps one
// state where its page or service keeps it (the feeds' pageCount, the
// services' pages and cursors) and moves it only through afterPage():
//
// - A page that came with rows moves the list past it: the next pull-up
//   asks for the page after it, with the cursor that page gave.
// - A pull-down's page (the first) takes the place of the state when it
//   comes, also when it came empty: the list then stands at its first page.
// - An empty later page moves nothing. It is the end for now: the next
//   pull-up asks for the same page again, where rows published meanwhile
//   land, instead of skipping past them.
// - A page that failed, or was never answered, moves nothing: a failed
//   refresh leaves the next pull-up asking for the page after the rows
//   still shown.
//
// So the state moves only with a page shown, never with a page asked for.
//
// The lists paged by number alone (the two feeds, the upcoming lives) take
// the page at an offset of the list as it is when asked, so their last
// page is where a live that comes last lands. For them (afterNumberedPage)
// a short page, fewer rows than a full one, is the end for now as well: the
// list stays at it and the next pull-up asks for it again. Their screens
// merge every page into the rows shown by room id, so that the rows such a
// page brings again, or that the pages share when a live was published
// between them, never show twice. The lists paged by cursor go on after
// the key of their last row and keep the plain rule.
//
// Plain data, any thread.
#include <QtGlobal>

struct BLPagingState {
    static constexpr qint64 kFirstPage = 1;

    qint64 uID = 0;                // whose list, where it is someone's
    qint64 pageIndex = kFirstPage; // the page the next pull-up asks for
    qint64 cursor = 0;             // the service's cursor from the last page

    // The state after the page `asked` for came with `rows` rows and gave
    // `pageCursor`; this state is the one the list stood at.
    BLPagingState afterPage(const BLPagingState& asked, qsizetype rows, qint64 pageCursor = 0) const
    {
        if (rows > 0)
            return BLPagingState{asked.uID, asked.pageIndex + 1, pageCursor};
        return asked.pageIndex == kFirstPage ? asked : *this;
    }

    // The same for a list paged by number, whose full page has `fullPage`
    // rows: a short page leaves the list at it.
    BLPagingState afterNumberedPage(const BLPagingState& asked, qsizetype rows, qsizetype fullPage) const
    {
        if (rows > 0 && rows < fullPage)
            return asked;
        return afterPage(asked, rows);
    }

    bool operator==(const BLPagingState&) const = default;
};
