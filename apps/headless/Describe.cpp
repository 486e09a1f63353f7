#include <charconv>

#include "engine/NodePath.h"
#include "engine/Ui.h"
#include "Driver.h"
#include "game/accounts/CheckNConnection.h"
#include "game/accounts/PlayerData.h"
#include "game/market/BaseCity.h"
#include "game/market/BaseDistrict.h"
#include "game/events/ThreatHandler.h"
#include "game/inbox/MessagePanel.h"
#include "game/inbox/Sender.h"

namespace headless {

using platform::Json;

namespace {

Json describe(const engine::Node& node, std::string path);

}  // namespace

Json describe_node(const engine::Node& node) { return describe(node, engine::node_path(node)); }

namespace {

void put_int(std::string& out, int64_t v) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

void put_key(std::string& out, std::string_view key) {
    out += '"';
    out += key;
    out += "\":";
}

void write(const engine::Node& node, std::string& out, std::string& path) {
    // The fields describe() sets, written in the library's order (keys sorted).
    const engine::Control* control = node.as_control();
    const engine::BaseButton* button = nullptr;
    const engine::Label* label = nullptr;
    const engine::RichTextLabel* rich = nullptr;
    const engine::LineEdit* edit = nullptr;
    const engine::Slider* slider = nullptr;
    const engine::TabContainer* tabs = nullptr;
    const engine::TextureRect* texture = nullptr;
    // The kinds are apart, so the first that matches ends the search.
    if (control && !(button = dynamic_cast<const engine::BaseButton*>(control)) && !(label = dynamic_cast<const engine::Label*>(control)) &&
        !(slider = dynamic_cast<const engine::Slider*>(control)) && !(edit = dynamic_cast<const engine::LineEdit*>(control)) &&
        !(rich = dynamic_cast<const engine::RichTextLabel*>(control)) && !(tabs = dynamic_cast<const engine::TabContainer*>(control)))
        texture = dynamic_cast<const engine::TextureRect*>(control);
    const auto* check = button ? dynamic_cast<const engine::CheckBox*>(button) : nullptr;

    out += '{';
    if (check) {
        put_key(out, "checked");
        out += check->checked() ? "true," : "false,";
    }
    put_key(out, "children");
    out += '[';
    const auto& children = node.children();
    const size_t base = path.size();
    for (size_t i = 0; i < children.size(); ++i) {
        size_t same = 0;
        for (size_t k = 0; k < i; ++k)
            if (children[k]->name() == children[i]->name()) ++same;
        if (i) out += ',';
        path += '/';
        path += children[i]->name();
        if (same > 0) {
            path += '[';
            put_int(path, static_cast<int64_t>(same));
            path += ']';
        }
        write(*children[i], out, path);
        path.resize(base);
    }
    out += "],";
    if (button || edit || slider) {
        const bool disabled = button ? button->disabled() : edit ? !edit->editable() : !slider->editable();
        put_key(out, "disabled");
        out += disabled ? "true," : "false,";
    }
    put_key(out, "groups");
    out += '[';
    for (size_t i = 0; i < node.groups().size(); ++i) {
        if (i) out += ',';
        platform::append_json_string(out, node.groups()[i]);
    }
    out += "],";
    if (rich) {
        put_key(out, "markup");
        platform::append_json_string(out, rich->markup());
        out += ',';
    }
    if (slider) {
        put_key(out, "max");
        put_int(out, slider->max());
        out += ',';
        put_key(out, "min");
        put_int(out, slider->min());
        out += ',';
    }
    put_key(out, "name");
    platform::append_json_string(out, node.name());
    out += ',';
    put_key(out, "path");
    platform::append_json_string(out, path);
    out += ',';
    bool shown = true;
    if (control) {
        shown = control->is_visible_in_tree();
    } else {
        for (const engine::Node* p = node.parent(); p; p = p->parent())
            if (const engine::Control* pc = p->as_control(); pc && !pc->visible()) shown = false;
    }
    put_key(out, "shown");
    out += shown ? "true," : "false,";
    if (tabs) {
        put_key(out, "tab");
        put_int(out, tabs->current_tab());
        out += ',';
    }
    if (label || rich || button || edit) {
        put_key(out, "text");
        if (label) platform::append_json_string(out, label->text());
        else if (rich) platform::append_json_string(out, rich->text());
        else if (button) platform::append_json_string(out, button->text());
        else platform::append_json_string(out, edit->text());
        out += ',';
    }
    if (texture) {
        put_key(out, "texture");
        platform::append_json_string(out, texture->texture());
        out += ',';
    }
    put_key(out, "type");
    platform::append_json_string(out, node.type_name());
    out += ',';
    if (slider) {
        put_key(out, "value");
        put_int(out, slider->value());
        out += ',';
    }
    put_key(out, "visible");
    out += !control || control->visible() ? "true}" : "false}";
}

}  // namespace

void write_node(const engine::Node& node, std::string& out) {
    std::string path = engine::node_path(node);
    write(node, out, path);
}

namespace {

Json describe(const engine::Node& node, std::string path) {
    Json j;
    j["name"] = node.name();
    j["path"] = path;
    j["type"] = std::string(node.type_name());
    if (auto* c = dynamic_cast<const engine::Control*>(&node)) {
        j["visible"] = c->visible();
        j["shown"] = c->is_visible_in_tree();
    } else {
        j["visible"] = true;
        bool shown = true;
        for (const engine::Node* p = node.parent(); p; p = p->parent())
            if (auto* pc = dynamic_cast<const engine::Control*>(p); pc && !pc->visible()) shown = false;
        j["shown"] = shown;
    }
    j["groups"] = node.groups();
    if (auto* l = dynamic_cast<const engine::Label*>(&node)) j["text"] = l->text();
    if (auto* r = dynamic_cast<const engine::RichTextLabel*>(&node)) {
        j["text"] = r->text();
        j["markup"] = r->markup();
    }
    if (auto* b = dynamic_cast<const engine::BaseButton*>(&node)) {
        j["text"] = b->text();
        j["disabled"] = b->disabled();
    }
    if (auto* cb = dynamic_cast<const engine::CheckBox*>(&node)) j["checked"] = cb->checked();
    if (auto* e = dynamic_cast<const engine::LineEdit*>(&node)) {
        j["text"] = e->text();
        j["disabled"] = !e->editable();
    }
    if (auto* s = dynamic_cast<const engine::Slider*>(&node)) {
        j["value"] = s->value();
        j["min"] = s->min();
        j["max"] = s->max();
        j["disabled"] = !s->editable();
    }
    if (auto* t = dynamic_cast<const engine::TabContainer*>(&node)) j["tab"] = t->current_tab();
    if (auto* t = dynamic_cast<const engine::TextureRect*>(&node)) j["texture"] = t->texture();
    Json kids = Json::array();
    // Each child's path from this one's, as node_path would spell it, without walking up again.
    const auto& children = node.children();
    for (size_t i = 0; i < children.size(); ++i) {
        size_t same = 0;
        for (size_t k = 0; k < i; ++k)
            if (children[k]->name() == children[i]->name()) ++same;
        std::string child_path = path + "/" + children[i]->name();
        if (same > 0) child_path += "[" + std::to_string(same) + "]";
        kids.push_back(describe(*children[i], std::move(child_path)));
    }
    j["children"] = std::move(kids);
    return j;
}

}  // namespace

Json describe_state(game::Game& game) {
    game::Global& g = game.global();
    Json s;
    s["cash"] = g.cash();
    s["debt"] = g.debt();
    s["current_day"] = g.current_day();
    s["total_days"] = g.total_days();
    s["reward_tier"] = g.reward_tier();
    s["inventory"] = Json::object();
    for (const auto& [name, units] : g.inventory()) s["inventory"][name] = units;
    s["item_prices"] = Json::object();
    for (const auto& [name, price] : g.item_prices()) s["item_prices"][name] = price;
    s["final_score"] = g.final_score();
    s["final_debt"] = g.final_debt();
    s["runner_name"] = g.runner_name();
    s["lottery_tickets"] = Json::array();
    for (const auto& t : g.lottery_tickets())
        s["lottery_tickets"].push_back({{"ticket_size", t.ticket_size}, {"ticket_tier", t.ticket_tier}, {"ticket_price", t.ticket_price}});
    s["horse_bets"] = Json::array();
    for (const auto& b : g.horse_bets())
        s["horse_bets"].push_back({{"bet_tier", b.bet_tier},
                                   {"bet_amount", b.bet_amount},
                                   {"bet_horse_name", b.bet_horse_name},
                                   {"bet_cup_name", b.bet_cup_name},
                                   {"days_until_race", b.days_until_race},
                                   {"bet_result", b.bet_result},
                                   {"bet_placement", b.bet_placement},
                                   {"bet_winnings", b.bet_winnings}});
    engine::Control* scene = g.current_scene.get();
    s["current_scene"] = scene ? Json(scene->name()) : Json(nullptr);
    engine::Node* back = g.back_node.get();
    s["back_node"] = back ? Json(engine::node_path(*back)) : Json(nullptr);
    s["back_function"] = g.back_function;
    if (auto* d = dynamic_cast<game::BaseDistrict*>(g.district.get())) s["item_level"] = d->item_level;
    if (auto* c = dynamic_cast<game::BaseCity*>(g.city.get())) {
        s["new_messages"] = c->new_messages;
        s["debt_paid_off"] = c->debt_paid_off;
        if (const auto* t = c->get_as<game::ThreatHandler>("ThreatPopup")) {
            s["under_attack"] = t->under_attack;
            s["attack_day"] = t->attack_day;
            s["attack_type"] = t->attack_type;
            s["attack_chance"] = t->attack_chance;
            s["threat_level"] = t->threat_level;
        }
        // Each sender's countdown, by its name: day sequences left before its next batch.
        s["senders"] = Json::object();
        if (const auto* inbox = c->get_as<game::MessagePanel>("MessagePanel"))
            for (const auto& child : inbox->children())
                if (auto* sender = dynamic_cast<const game::Sender*>(child.get())) s["senders"][sender->name()] = sender->_days_until_send;
    }
    s["has_internet"] = g.has_internet;
    game::PlayerData& profile = game.player_data();
    s["player_UID"] = profile.get_player_UID();
    s["profile_loaded"] = profile.profile_loaded;
    s["create_data"] = profile.create_data;
    s["player_data"] = profile.player_data.to_json();
    s["connection_monitor"] = game.connection().checking() ? "checking" : "idle";
    return s;
}

}  // namespace headless
