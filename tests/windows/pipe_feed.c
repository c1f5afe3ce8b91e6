/* Serves a file to a child process through a Windows named pipe, the way the
 * Windows program hands its sound to ffmpeg.exe: makes \\.\pipe\NAME, starts
 * the command line (which opens that path as a file), writes the file into the
 * pipe once the child is connected, and exits with the child's exit code.
 * Windows API only; cross-compiled and run under Wine by tools/windows/ffmpeg_check.sh.
 *   pipe_feed.exe NAME FILE COMMAND_LINE */
#include <stdio.h>
#include <windows.h>

static int fail(const char* what) {
    fprintf(stderr, "pipe_feed: %s failed (error %lu)\n", what, (unsigned long)GetLastError());
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: pipe_feed NAME FILE COMMAND_LINE\n");
        return 2;
    }
    char path[MAX_PATH];
    snprintf(path, sizeof path, "\\\\.\\pipe\\%s", argv[1]);
    FILE* in = fopen(argv[2], "rb");
    if (!in) return fail("opening the file");
    HANDLE pipe = CreateNamedPipeA(path, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 1 << 16, 0, 0, NULL);
    if (pipe == INVALID_HANDLE_VALUE) return fail("CreateNamedPipe");

    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child;
    if (!CreateProcessA(NULL, argv[3], NULL, NULL, TRUE, 0, NULL, NULL, &si, &child)) return fail("CreateProcess");

    // A child that dies before it opens the pipe would leave us waiting here
    // for ever; the caller's timeout is the guard.
    if (!ConnectNamedPipe(pipe, NULL) && GetLastError() != ERROR_PIPE_CONNECTED) return fail("ConnectNamedPipe");
    static char buffer[1 << 16];
    size_t n;
    int status = 0;
    while (status == 0 && (n = fread(buffer, 1, sizeof buffer, in)) > 0) {
        DWORD written = 0;
        if (!WriteFile(pipe, buffer, (DWORD)n, &written, NULL) || written != n) status = fail("WriteFile");
    }
    fclose(in);
    FlushFileBuffers(pipe);
    CloseHandle(pipe);

    DWORD code = 1;
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &code);
    return status != 0 ? status : (int)code;
}
