#pragma once

// While alive, the test process obeys file permissions even when it runs as root: the calling
// thread's effective capabilities that bypass them are dropped, and restored on destruction.
class NoAccessOverride
{
public:
    NoAccessOverride();
    ~NoAccessOverride();
    NoAccessOverride(const NoAccessOverride &) = delete;
    NoAccessOverride &operator=(const NoAccessOverride &) = delete;

private:
    unsigned m_effective[2] = {0, 0};
    bool m_changed = false;
};
