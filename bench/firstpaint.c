// SPDX-License-Identifier: GPL-3.0-or-later
/* Time from start to the first painted window: starts a program, waits for
 * its top-level window to be mapped (MapNotify on the root window, no
 * polling), then reads one pixel of the window until it has the expected
 * colour, and prints both times in milliseconds and the program's peak
 * memory (VmHWM) in kB once it has painted. The program is then ended.
 *
 *   firstpaint X Y RRGGBB program [args...]
 * X, Y: a pixel of the window's client area that the first paint colours. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static long PeakKilobytes(pid_t pid) {
    char path[64], line[256];
    long kb = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) kb = strtol(line + 6, NULL, 10);
    fclose(f);
    return kb;
}

int main(int argc, char** argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: firstpaint X Y RRGGBB program [args...]\n");
        return 2;
    }
    const int x = atoi(argv[1]), y = atoi(argv[2]);
    const unsigned long want = strtoul(argv[3], NULL, 16);
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "firstpaint: no display\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const double start = Now();
    pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    Window window = 0;
    while (!window) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.event == root && !event.xmap.override_redirect)
            window = event.xmap.window;
    }
    const double mapped = Now();
    /* The pixel is read every 0.2 ms until the paint has reached it. */
    double painted = -1;
    for (int i = 0; i < 50000; ++i) {
        XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image) {
            const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFFul;
            XDestroyImage(image);
            if (pixel == want) {
                painted = Now();
                break;
            }
        }
        struct timespec pause = {0, 200000};
        nanosleep(&pause, NULL);
    }
    struct timespec settle = {0, 300000000}; /* let the start-up settle before reading the peak */
    nanosleep(&settle, NULL);
    const long peak = PeakKilobytes(pid);
    printf("mapped %.1f ms  painted %.1f ms  peak %ld kB\n", mapped - start, painted < 0 ? -1 : painted - start, peak);
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    XCloseDisplay(display);
    return painted < 0;
}
