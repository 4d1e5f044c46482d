// vantrell_sleeper THREADS SECONDS [EXITCODE]: runs THREADS threads (the main one included) that
// sleep, then exits with EXITCODE. Tests start it as a child to have a process to look at.
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 1;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const int code = argc > 3 ? std::atoi(argv[3]) : 0;
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i)
        workers.emplace_back([seconds] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    for (auto& worker : workers) worker.join();
    return code;
}
