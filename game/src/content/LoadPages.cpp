#include "LoadPages.h"

#include <set>

namespace game {

namespace {

// The guide must teach every system of a run; fewer entries than that cannot.
constexpr size_t MIN_GUIDE_ENTRIES = 10;
// Enough titles to fill the profile page's list.
constexpr size_t MIN_TITLES = 12;

// Every text a page shows must say something.
std::string text(const DataValue& obj, JsonReader& r, const std::string& where, const char* key) {
    std::string t = r.text(obj, where, key);
    if (r.ok() && t.empty()) r.fail(where + "." + key, "must not be empty");
    return t;
}

bool load_guide(const DataValue& guide, JsonReader& r, GuideTexts& out) {
    out.title = text(guide, r, "guide", "title");
    out.back = text(guide, r, "guide", "back");
    const DataValue* entries = r.array(guide, "guide", "entries", MIN_GUIDE_ENTRIES);
    if (!entries || !r.ok()) return false;
    std::set<std::string> ids;
    for (size_t i = 0; i < entries->size() && r.ok(); ++i) {
        const DataValue& e = (*entries)[i];
        const std::string at = "guide.entries[" + std::to_string(i) + "]";
        if (!e.is_object()) {
            r.fail(at, "must be an object");
            break;
        }
        GuideEntry entry;
        entry.id = text(e, r, at, "id");
        entry.heading = text(e, r, at, "heading");
        entry.body = text(e, r, at, "body");
        const std::string kind = r.text(e, at, "kind", "entry", false);
        const std::string colour = r.text(e, at, "border_color", "d7f5e2", false);
        if (!r.ok()) break;
        if (entry.id.find('/') != std::string::npos)
            r.fail(at + ".id", "must be a name without '/'");
        else if (!ids.insert(entry.id).second)
            r.fail(at + ".id", "\"" + entry.id + "\" is used twice");
        else if (kind != "entry" && kind != "message")
            r.fail(at + ".kind", "must be \"entry\" or \"message\"");
        else if (auto c = engine::Color::parse(colour.size() == 6 ? "#" + colour : colour); !c)
            r.fail(at + ".border_color", "\"" + colour + "\" is not a colour");
        else
            entry.border_color = *c;
        entry.framed = kind == "entry";
        out.entries.push_back(std::move(entry));
    }
    return r.ok();
}

}  // namespace

bool load_pages(const DataValue& root, JsonReader& r, PagesContent& out) {
    const DataValue* info = r.object(root, "", "info");
    const DataValue* credits = info ? r.object(root, "", "credits") : nullptr;
    const DataValue* guide = credits ? r.object(root, "", "guide") : nullptr;
    const DataValue* feedback = guide ? r.object(root, "", "feedback") : nullptr;
    const DataValue* profile = feedback ? r.object(root, "", "profile") : nullptr;
    if (!profile) return false;

    InfoTexts& i = out.info;
    i.title = text(*info, r, "info", "title");
    i.body = text(*info, r, "info", "body");
    i.back = text(*info, r, "info", "back");
    i.credits = text(*info, r, "info", "credits");
    i.guide = text(*info, r, "info", "guide");
    i.privacy = text(*info, r, "info", "privacy");
    i.credits_title = text(*credits, r, "credits", "title");
    i.credits_close = text(*credits, r, "credits", "close");
    i.credits_lines = r.texts(*credits, "credits", "lines", 1);
    if (!r.ok() || !load_guide(*guide, r, out.guide)) return false;

    FeedbackTexts& f = out.feedback;
    f.title = text(*feedback, r, "feedback", "title");
    f.body = text(*feedback, r, "feedback", "body");
    f.feedback = text(*feedback, r, "feedback", "feedback");
    f.report_bug = text(*feedback, r, "feedback", "report_bug");
    f.reddit = text(*feedback, r, "feedback", "reddit");
    f.twitter = text(*feedback, r, "feedback", "twitter");
    f.discord = text(*feedback, r, "feedback", "discord");
    f.back = text(*feedback, r, "feedback", "back");

    ProfileTexts& p = out.profile;
    for (auto [field, key] : {std::pair{&p.title, "title"},
                              {&p.invalid_name, "invalid_name"},
                              {&p.change_name_confirm, "change_name_confirm"},
                              {&p.change_name_cancel, "change_name_cancel"},
                              {&p.avatars, "avatars"},
                              {&p.titles, "titles"},
                              {&p.back, "back"},
                              {&p.sign_out, "sign_out"},
                              {&p.sign_out_question, "sign_out_question"},
                              {&p.yes, "yes"},
                              {&p.no, "no"},
                              {&p.splash, "splash"},
                              {&p.profile_button, "profile_button"},
                              {&p.info_button, "info_button"}})
        *field = text(*profile, r, "profile", key);
    static constexpr const char* NAME_SLOT[] = {"name"};
    p.change_name_question = r.slotted(*profile, "profile", "change_name_question", NAME_SLOT);
    if (!r.ok()) return false;

    out.titles = r.texts(root, "", "titles", MIN_TITLES);
    std::set<std::string> seen;
    for (size_t k = 0; k < out.titles.size() && r.ok(); ++k) {
        const std::string at = "titles[" + std::to_string(k) + "]";
        if (out.titles[k].empty())
            r.fail(at, "must not be empty");
        else if (!seen.insert(out.titles[k]).second)
            r.fail(at, "\"" + out.titles[k] + "\" is used twice");
    }
    out.privacy_policy = r.texts(root, "", "privacy_policy", 1);
    return r.ok();
}

}  // namespace game
