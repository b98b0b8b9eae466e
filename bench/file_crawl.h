// Visits every regular file below a folder with a number of worker threads
// that list the folders as well as handle the files, so that on a slow share
// the folders are listed as many at a time as the files are read.
#pragma once

#include <functional>
#include <string>

// Calls VISIT(path, worker) for every regular file below ROOT, on THREADS
// workers (at least one; worker 0 is the calling thread). Folders are listed
// by name and file type alone: no status query per file.
void CrawlFiles(const std::string& root, int threads,
                const std::function<void(const std::string& path, int worker)>& visit);
