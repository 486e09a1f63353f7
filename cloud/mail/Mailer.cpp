#include "cloud/mail/Mailer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <iostream>

#include "cloud/Clock.h"
#include "cloud/auth/Crypto.h"

namespace velquor::cloud {

namespace {

std::string rfc2822_now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

// The address inside "Name <addr>", or the whole text.
std::string bare_address(const std::string& from) {
    auto lt = from.find('<'), gt = from.rfind('>');
    return lt != std::string::npos && gt != std::string::npos && gt > lt ? from.substr(lt + 1, gt - lt - 1) : from;
}

// Whether the URL carries a user name or password (smtp://user:pass@host).
bool has_credentials(const std::string& url) {
    auto start = url.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    auto authority = url.substr(start, url.find_first_of("/?#", start) - start);
    return authority.find('@') != std::string::npos;
}

}  // namespace

std::string format_message(const std::string& from, const Mail& mail) {
    return "From: " + from + "\r\nTo: " + mail.to + "\r\nSubject: " + mail.subject + "\r\nDate: " + rfc2822_now() + "\r\nMessage-ID: <" +
           random_id(24) +
           "@velquor-cloud>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\nX-Velquor-Link: " +
           mail.link + "\r\n\r\n" + mail.text;
}

OutboxMailer::OutboxMailer(std::filesystem::path dir, std::string from) : _dir(std::move(dir)), _from(std::move(from)) {
    std::filesystem::create_directories(_dir);
}

void OutboxMailer::send(Mail mail, Done done) {
    // Names sort by time; the random part keeps two mails of one microsecond apart.
    auto name = std::to_string(now_us()) + "-" + random_id(8) + ".eml";
    auto path = _dir / name;
    std::string data = format_message(_from, mail);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) {
        std::cerr << "velquor-cloud: cannot write a mail to the outbox " << _dir.string() << "\n";
        ::unlink(path.c_str());
    }
    done(ok);
}

SmtpMailer::SmtpMailer(std::string url, std::string from) : _url(std::move(url)), _from(std::move(from)), _thread([this] { loop(); }) {}

SmtpMailer::~SmtpMailer() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _wake.notify_all();
    _thread.join();
}

void SmtpMailer::send(Mail mail, Done done) {
    {
        std::lock_guard lock(_mutex);
        // The relay is unreachable or slow: refuse rather than grow without end.
        if (_queue.size() < 10000 && !_stopping) {
            _queue.emplace_back(std::move(mail), std::move(done));
            _wake.notify_one();
            return;
        }
    }
    done(false);
}

void SmtpMailer::loop() {
    for (;;) {
        std::pair<Mail, Done> job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            if (_queue.empty()) return;
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        // The recipient is not logged: an address is personal data.
        bool ok = deliver(job.first);
        if (!ok) std::cerr << "velquor-cloud: SMTP delivery failed\n";
        job.second(ok);
    }
}

bool SmtpMailer::deliver(const Mail& mail) {
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    struct Upload {
        std::string data;
        size_t offset = 0;
    } upload{format_message(_from, mail)};
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + mail.to + ">").c_str());
    auto from = "<" + bare_address(_from) + ">";
    curl_easy_setopt(curl, CURLOPT_URL, _url.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // With credentials TLS is required: a relay (or someone in between) that offers no STARTTLS must
    // not get the password in the clear. A local relay without them may still be plain.
    bool need_tls = _url.rfind("smtps://", 0) == 0 || has_credentials(_url);
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(need_tls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(
        curl, CURLOPT_READFUNCTION, +[](char* buf, size_t size, size_t n, void* user) -> size_t {
            auto* up = static_cast<Upload*>(user);
            size_t len = std::min(size * n, up->data.size() - up->offset);
            std::memcpy(buf, up->data.data() + up->offset, len);
            up->offset += len;
            return len;
        });
    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK;
}

}  // namespace velquor::cloud
