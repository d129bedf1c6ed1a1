#pragma once

#include "UsbBus.h"

// UsbBus over libusb-1.0. Stateless: every context is a libusb context of its
// own, so one instance serves every thread.
class LibUsbBus : public UsbBus
{
public:
    std::unique_ptr<UsbContext> newContext(int &err) override;

    // The process-wide instance programs use.
    static LibUsbBus &instance();
};
