#pragma once
// Where the account e-mail goes: files in an outbox folder by default (for local play and tests, listed
// at /outbox on loopback), or an SMTP server through libcurl when --smtp-url is set.
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <functional>
#include <string>
#include <thread>

namespace velquor::cloud {

struct Mail {
    std::string to;
    std::string subject;
    std::string text;
    std::string link;  // the action link in the text, kept apart for the outbox page
};

class Mailer {
public:
    virtual ~Mailer() = default;
    // Never blocks on the network: SMTP delivery happens on a thread of its own. `done` tells whether the
    // mail was stored or handed to the relay, so that a request is not answered as if it had been.
    using Done = std::function<void(bool delivered)>;
    virtual void send(Mail mail, Done done) = 0;
};

class OutboxMailer : public Mailer {
public:
    OutboxMailer(std::filesystem::path dir, std::string from);
    void send(Mail mail, Done done) override;
    const std::filesystem::path& dir() const { return _dir; }

private:
    std::filesystem::path _dir;
    std::string _from;
};

class SmtpMailer : public Mailer {
public:
    SmtpMailer(std::string url, std::string from);
    ~SmtpMailer() override;
    void send(Mail mail, Done done) override;

private:
    void loop();
    bool deliver(const Mail& mail);

    std::string _url;
    std::string _from;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::pair<Mail, Done>> _queue;
    bool _stopping = false;
    std::thread _thread;
};

// The whole message as it is written or sent, headers included.
std::string format_message(const std::string& from, const Mail& mail);

}  // namespace velquor::cloud
