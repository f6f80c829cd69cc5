// The files of one run: its inputs are opened only when they are regular files of a sane
// size, and its outputs are never written over an input or over another output of the run.
// Files are told apart by device and inode after following links; a path that names no file
// yet is told apart by its folder (device and inode) and its name.
//
// An output that cannot be written (a full disk, a closed pipe, a folder) is reported once on
// standard error with the file's name and the reason, and the run ends with a non-zero status
// (output_failed()).
#pragma once
#include <cstddef>
#include <cstdio>

// ---- Inputs ----------------------------------------------------------------------------

// Opens `path` for reading when it is a regular file of at most `max_bytes` bytes, else
// returns null with a message in `err` ("the replay /x is not a regular file"; `what` names
// the kind of file). Opened without waiting, so a pipe or a device is refused at once.
FILE *open_input_file(const char *path, const char *what, long max_bytes, char *err,
                      size_t err_size);

// ---- This run's files ------------------------------------------------------------------

// The program name that starts the messages ("runnel" unless set).
void guard_set_program(const char *name);
// Forgets every input and output (a new run).
void guard_reset();
// An input of this run, e.g. ("the replay", path). A path that names nothing is still
// remembered (the run may create it, as the records file).
void guard_add_input(const char *what, const char *path);
// Claims `path` for the output option `option` (e.g. "--record"). False, with a message on
// stderr, when it is one of the inputs, is claimed by another output, or is a folder. "-"
// (standard output) may be claimed by several outputs.
bool guard_claim_output(const char *option, const char *path);
// False, with a message, when a file the output `option` is about to write (one of the
// frame files of --frames-out) is an input or another output of this run.
bool guard_may_write(const char *option, const char *path);

// ---- Outputs ---------------------------------------------------------------------------

// Opens the output `path` of `option` for writing ("-" gives standard output), claiming it
// first when not claimed yet. The file opened is checked once more against the inputs, so a
// link made in between changes nothing. A regular file is emptied; a pipe with nobody
// reading it is refused instead of waited on. With `refuse_existing` a file already there is
// refused (created exclusively). Null, with a message on stderr, when refused or when it
// cannot be opened.
FILE *output_open(const char *option, const char *path, bool refuse_existing);
// After writing to an output: true while it is fine; on its first error a message naming the
// file and the reason, the run is marked failed, and false from then on.
bool output_check(FILE *f);
// Flushes and closes an output from output_open (standard output is flushed only). False,
// with a message, when anything written to it was lost.
bool output_close(FILE *f);
// Writes `size` bytes as the whole content of `path` for `option` (checked with
// guard_may_write first). False, with a message, when refused or not written.
bool output_write_file(const char *option, const char *path, const void *bytes, size_t size);
// Marks the run failed after an output error reported elsewhere.
void output_failure(const char *option, const char *path, int error);
// True when an output of this run could not be written.
bool output_failed();
