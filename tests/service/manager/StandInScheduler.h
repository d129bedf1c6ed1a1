#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// A CUPS scheduler stand-in on a Unix socket (reached through CUPS_SERVER):
// it reads each HTTP request whole and answers with bytes the test sets, or
// holds the connection without a word, as a hung cupsd does. Every
// connection is served by a thread of its own, so a held one blocks nobody.
class StandInScheduler
{
public:
    StandInScheduler() = default;
    ~StandInScheduler();
    StandInScheduler(const StandInScheduler &) = delete;
    StandInScheduler &operator=(const StandInScheduler &) = delete;

    bool start(const QString &socketPath);
    void stop();
    QString socketPath() const { return m_path; }

    // What every request gets from now on: interim sends "HTTP/1.1 100
    // Continue" as soon as the headers are read, answer follows once the
    // body is in (nothing, when empty: the connection is held). closeAfter
    // closes the connection after the answer.
    // delayMs holds the answer back that long after the request is in.
    void setAnswer(const QByteArray &answer, bool interim = true, bool closeAfter = false, int delayMs = 0);
    // A hung scheduler: not even the interim answer.
    void setSilent() { setAnswer(QByteArray(), false); }
    // A scheduler that drops every request: no answer, the connection
    // closed afterMs after the request is in.
    void setDropping(int afterMs) { setAnswer(QByteArray(), false, true, afterMs); }
    int requests() const { return m_requests.load(); }

    // A whole HTTP answer: 200 with a Content-Length, or chunked.
    static QByteArray http200(const QByteArray &body);
    static QByteArray http200Chunked(const QByteArray &body, int chunk);

    // IPP answer bodies. A printer is (name, device URI); the answer lists
    // them in CUPS-Get-Printers' form with the printer-state given.
    struct Printer
    {
        QByteArray name;
        QByteArray deviceUri;
        int state; // 3 idle, 4 processing, 5 stopped
    };
    static QByteArray printersBody(const QList<Printer> &printers, int status = 0);
    // A printer whose attributes never end: no end tag, filler attributes up
    // to about bytes, far past what a client takes.
    static QByteArray endlessBody(int bytes);
    // The bytes of an IPP message, which is freed.
    static QByteArray ippBytes(struct _ipp_s *message);

private:
    struct Script
    {
        QByteArray answer;
        bool interim = true;
        bool closeAfter = false;
        int delayMs = 0;
    };

    void acceptLoop();
    void serve(int fd);
    Script script();

    QString m_path;
    int m_listen = -1;
    int m_stopPipe[2] = {-1, -1};
    std::thread m_acceptor;
    std::mutex m_mutex;
    Script m_script;
    std::vector<std::thread> m_connections;
    std::atomic<int> m_requests{0};
};
