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

    bool operator==(const BLPagingState&) const = default;
};
