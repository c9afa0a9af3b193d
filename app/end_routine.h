#pragma once

// The routine that runs when the program ends: registered once during start-up, run exactly once
// when the holder goes out of scope, after the message loop and the window are gone.
class EndRoutine {
public:
    explicit EndRoutine(void (*routine)()) : routine_(routine) {}
    ~EndRoutine() { routine_(); }
    EndRoutine(const EndRoutine&) = delete;
    EndRoutine& operator=(const EndRoutine&) = delete;

private:
    void (*routine_)();
};
