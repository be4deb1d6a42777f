/*
 * Carries the shared state of a browse list from call to call. A list does its work between
 * BeginBrowseCall and EndBrowseCall: it sets its counts when it opens, filters by the typed copy
 * and hands out an entry through PutBrowseText and PutBrowseEntry. The open files live in the
 * context, so finishing, resetting or destroying it releases them.
 */
#include "finder/browse_list.h"

#include <cctype>

#include "astro/stringutil.h"
#include "finder/common.h"

namespace {

// The cast keeps negative char values out of std::isdigit, whose behaviour is undefined for them.
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void ResetBrowseList(BrowseListContext* context) {
    if (!context) return;
    // A fresh context closes every file the old one held.
    const int32_t pages = context->pages;
    *context = BrowseListContext{};
    context->pages = pages;
}

int32_t BeginBrowseCall(BrowseListContext* context, const char* typed, int32_t* size, int32_t* select, uint32_t* id,
                        char* text) {
    if (!context || !size || !select || !id || !text) return -1;
    if (context->finished) return 0;
    // started is set by the list once it has opened, not here.
    if (!context->started) {
        CopyBounded(context->typed, typed ? typed : "", sizeof context->typed);
        context->pages = 0;
    }
    return 1;
}

int32_t EndBrowseCall(BrowseListContext* context, int32_t result, int32_t* size, int32_t* select) {
    *size = context->size;
    *select = context->select;
    if (result == 1) return result;
    // The counts have gone out by now; the reset would zero them.
    if (context->restartAtEnd)
        ResetBrowseList(context);
    else
        FinishBrowseList(context);
    return result;
}

void FinishBrowseList(BrowseListContext* context) {
    if (!context) return;
    context->files = BrowseListFiles{};
    context->finished = true;
}

void SetBrowseCounts(BrowseListContext* context, int32_t size, int32_t select, int32_t limit) {
    context->size = size;
    context->select = select;
    context->limit = limit;
}

void PutBrowseText(char* text, const char* entry) { CopyBounded(text, entry, kBrowseTextSize); }

int32_t PutBrowseEntry(BrowseListContext* context, uint32_t* id, uint32_t entryId) {
    *id = entryId;
    ++context->listed;
    return 1;
}

int TypedIsAll(const BrowseListContext* context) {
    return context->typed[0] == '\0' || context->typed[0] == '*' ? 1 : 0;
}

const char* TypedNumberText(const char* typed) {
    if (IsDigit(typed[0])) return typed;
    // "NGC 224" gives "224"; "M31" has no blank and stays whole.
    const char* after = TextAfterFirstBlank(typed);
    return after ? after : typed;
}

int ReadTypedNumber(const BrowseListContext* context, int32_t* out) {
    const char* p = TypedNumberText(context->typed);
    return ReadInt32(&p, out);
}

int64_t RequestedBrowsePage(const int32_t* page) {
    if (!page || *page < 0) return 0;
    return *page;
}

void WriteBrowsePage(int32_t* page, int64_t value) {
    if (page) *page = value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}
