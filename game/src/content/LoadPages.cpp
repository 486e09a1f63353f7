/*
 * Fills a PagesContent from the parsed root object, with every fault reported through the
 * JsonReader. load_pages first finds the five page sections, then copies plain captions through
 * tables that pair a key with a field. What a table cannot check is read by hand: the guide's
 * entries, the one caption with a slot, and the titles, which must be distinct. Each stage asks
 * r.ok() before the next builds on it, and a false return can leave the output partly filled.
 */
#include "LoadPages.h"

#include <algorithm>

namespace game {

namespace {

// The guide must teach every system of a run; fewer entries than that cannot.
constexpr size_t MIN_GUIDE_ENTRIES = 10;
// Enough titles to fill the profile page's list.
constexpr size_t MIN_TITLES = 12;

// Every text a page shows must say something.
std::string text(const DataValue& obj, JsonReader& r, std::string_view where, const char* key) {
    // Emptiness is judged only while the reader is ok, so an earlier failure is not followed by a
    // second complaint about the same value.
    std::string t = r.text(obj, where, key);
    if (r.ok() && t.empty()) r.fail_at(where, key, "must not be empty");
    return t;
}

const TextOf<InfoTexts> INFO_TEXTS[] = {
    {"title", &InfoTexts::title},     {"body", &InfoTexts::body},   {"back", &InfoTexts::back},
    {"credits", &InfoTexts::credits}, {"guide", &InfoTexts::guide}, {"privacy", &InfoTexts::privacy},
};
// These two fields live in InfoTexts beside the info page's own, so "title" of the credits section
// lands in credits_title and cannot overwrite title.
const TextOf<InfoTexts> CREDITS_TEXTS[] = {{"title", &InfoTexts::credits_title}, {"close", &InfoTexts::credits_close}};
const TextOf<FeedbackTexts> FEEDBACK_TEXTS[] = {
    {"title", &FeedbackTexts::title},           {"body", &FeedbackTexts::body},     {"feedback", &FeedbackTexts::feedback},
    {"report_bug", &FeedbackTexts::report_bug}, {"reddit", &FeedbackTexts::reddit}, {"twitter", &FeedbackTexts::twitter},
    {"discord", &FeedbackTexts::discord},       {"back", &FeedbackTexts::back},
};
// change_name_question has no row here: its text carries a slot, so load_pages reads it with
// r.slotted.
const TextOf<ProfileTexts> PROFILE_TEXTS[] = {
    {"title", &ProfileTexts::title},
    {"invalid_name", &ProfileTexts::invalid_name},
    {"change_name_confirm", &ProfileTexts::change_name_confirm},
    {"change_name_cancel", &ProfileTexts::change_name_cancel},
    {"avatars", &ProfileTexts::avatars},
    {"titles", &ProfileTexts::titles},
    {"back", &ProfileTexts::back},
    {"sign_out", &ProfileTexts::sign_out},
    {"sign_out_question", &ProfileTexts::sign_out_question},
    {"yes", &ProfileTexts::yes},
    {"no", &ProfileTexts::no},
    {"splash", &ProfileTexts::splash},
    {"profile_button", &ProfileTexts::profile_button},
    {"info_button", &ProfileTexts::info_button},
};

// Appends to out.entries without clearing it, so out must come in empty; entries left from an
// earlier load would make the same ids count as used twice.
bool load_guide(const DataValue& guide, JsonReader& r, GuideTexts& out) {
    out.title = text(guide, r, "guide", "title");
    out.back = text(guide, r, "guide", "back");
    const DataValue* entries = r.array(guide, "guide", "entries", MIN_GUIDE_ENTRIES);
    if (!entries || !r.ok()) return false;
    out.entries.reserve(entries->size());
    for (size_t i = 0; i < entries->size() && r.ok(); ++i) {
        const DataValue& e = (*entries)[i];
        // The index goes into the path, so a fault in the third entry is reported under
        // guide.entries[2].
        const std::string at = "guide.entries[" + std::to_string(i) + "]";
        if (!e.is_object()) {
            r.fail(at, "must be an object");
            break;
        }
        GuideEntry entry;
        entry.id = text(e, r, at, "id");
        entry.heading = text(e, r, at, "heading");
        entry.body = text(e, r, at, "body");
        // Read with r.text directly, with "entry" as the fallback; an empty kind is refused
        // further down, since it matches neither allowed word.
        const std::string kind = r.text(e, at, "kind", "entry", false);
        const std::string colour = r.text(e, at, "border_color", "d7f5e2", false);
        // Leaves before the checks below, which would otherwise judge values from a failed read.
        if (!r.ok()) break;
        // One chain, so an entry reports one fault at most. The colour comes last because c stays
        // in scope in the final else, where it is known to hold a value. Six characters get a "#"
        // in front, so d7f5e2 is parsed as #d7f5e2; any other length is parsed as written.
        if (entry.id.find('/') != std::string::npos)
            r.fail(at + ".id", "must be a name without '/'");
        else if (taken(out.entries, &GuideEntry::id, entry.id))
            r.fail(at + ".id", "\"" + entry.id + "\" is used twice");
        else if (kind != "entry" && kind != "message")
            r.fail(at + ".kind", "must be \"entry\" or \"message\"");
        else if (auto c = engine::Color::parse(colour.size() == 6 ? "#" + colour : colour); !c)
            r.fail(at + ".border_color", "\"" + colour + "\" is not a colour");
        else
            entry.border_color = *c;
        entry.framed = kind == "entry";
        // An entry that failed a check is pushed too, but the loop then ends and the false return
        // tells the caller not to use the list.
        out.entries.push_back(std::move(entry));
    }
    return r.ok();
}

}  // namespace

bool load_pages(const DataValue& root, JsonReader& r, PagesContent& out) {
    // Each lookup runs only if the one before it succeeded, so a non-null profile proves that all
    // five sections were found, and the first missing one ends the search.
    const DataValue* info = r.object(root, "", "info");
    const DataValue* credits = info ? r.object(root, "", "credits") : nullptr;
    const DataValue* guide = credits ? r.object(root, "", "guide") : nullptr;
    const DataValue* feedback = guide ? r.object(root, "", "feedback") : nullptr;
    const DataValue* profile = feedback ? r.object(root, "", "profile") : nullptr;
    if (!profile) return false;

    // Every text a page shows must say something.
    r.read(*info, "info", out.info, INFO_TEXTS, true);
    r.read(*credits, "credits", out.info, CREDITS_TEXTS, true);
    out.info.credits_lines = r.texts(*credits, "credits", "lines", 1);
    if (!r.ok() || !load_guide(*guide, r, out.guide)) return false;

    r.read(*feedback, "feedback", out.feedback, FEEDBACK_TEXTS, true);
    r.read(*profile, "profile", out.profile, PROFILE_TEXTS, true);
    static constexpr const char* NAME_SLOT[] = {"name"};
    out.profile.change_name_question = r.slotted(*profile, "profile", "change_name_question", NAME_SLOT);
    if (!r.ok()) return false;

    out.titles = r.texts(root, "", "titles", MIN_TITLES);
    // Each title is compared only with those before it, so a repeat is reported at its later
    // place: if titles 0 and 3 are equal, the fault names titles[3]. For k = 0 the searched range
    // is empty and nothing can match.
    for (size_t k = 0; k < out.titles.size() && r.ok(); ++k) {
        const std::string at = "titles[" + std::to_string(k) + "]";
        if (out.titles[k].empty())
            r.fail(at, "must not be empty");
        else if (std::find(out.titles.begin(), out.titles.begin() + static_cast<std::ptrdiff_t>(k), out.titles[k]) !=
                 out.titles.begin() + static_cast<std::ptrdiff_t>(k))
            r.fail(at, "\"" + out.titles[k] + "\" is used twice");
    }
    // Also reached after a bad title; the return below covers both lists.
    out.privacy_policy = r.texts(root, "", "privacy_policy", 1);
    return r.ok();
}

}  // namespace game
