/*
 * Holds the helpers every worker shares: a sleep that checks the quit flag between slices,
 * directory creation, and a USB id lookup handed on to ModelLookup.
 */
#include "UtilThreadBase.h"

#include "ModelLookup.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

UtilThreadBase::UtilThreadBase(QObject *parent)
    : QObject(parent), m_bStarted(false), m_bQuit(false)
{
}

UtilThreadBase::~UtilThreadBase() = default;

bool UtilThreadBase::WaitForSleep(int ms)
{
    // For 1200 ms this gives two 500 ms slices, each checked for quit before it, then a 200 ms
    // rest with no check before it, so quit is noticed within about 500 ms.
    const int slices = ms / 500;
    for (int i = 0; i < slices; ++i) {
        if (m_bQuit.load(std::memory_order_relaxed))
            return true;
        QThread::msleep(500);
    }
    const int rest = ms % 500;
    if (rest > 0)
        QThread::msleep(static_cast<unsigned long>(rest));
    return m_bQuit.load(std::memory_order_relaxed);
}

bool UtilThreadBase::MakePathExist(QString dir)
{
    if (QFileInfo(dir).isDir())
        return true;
    return QDir().mkpath(dir);
}

bool UtilThreadBase::GetPrinterVidPid(QString port, int &vid, int &pid)
{
    return ModelLookup::findVidPid(port, vid, pid);
}
