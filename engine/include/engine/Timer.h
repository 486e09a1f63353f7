#pragma once

#include "engine/Node.h"
#include "engine/Signal.h"

namespace engine {

// A one-shot or repeating timer on its tree's clock. It runs only while it is inside a tree.
class Timer : public Node {
public:
    explicit Timer(std::string_view name = "Timer", double wait_time = 1.0, bool one_shot = false);
    std::string_view type_name() const override { return "Timer"; }

    Signal<> timeout;

    double wait_time() const { return _wait_time; }
    void set_wait_time(double seconds) { _wait_time = seconds; }
    bool one_shot() const { return _one_shot; }
    void set_one_shot(bool one_shot) { _one_shot = one_shot; }
    void set_autostart(bool autostart) { _autostart = autostart; }

    void start(double seconds = -1);  // a full period from now (or the given wait)
    void stop();
    bool is_stopped() const { return !_running; }
    double time_left() const;

protected:
    void _ready() override;
    void _exit_tree() override;

private:
    friend class SceneTree;
    void _expire(double due);

    double _wait_time;
    bool _one_shot;
    bool _autostart = false;
    bool _running = false;
    double _due = 0;
};

}  // namespace engine
