// Times as the local clock shows them, for names of folders and files and for
// the reports.
#ifndef TRESKAVINE_TEXT_LOCAL_TIME_H_
#define TRESKAVINE_TEXT_LOCAL_TIME_H_

#include <ctime>
#include <string>

namespace treskavine {

// "YYYYMMDD-HHMMSS": the stamp in the names of backup folders and previews.
std::string localTimeStamp(std::time_t when);

// "YYYY-MM-DD HH:MM:SS": a time as the reports show it.
std::string localTimeText(std::time_t when);

}  // namespace treskavine

#endif  // TRESKAVINE_TEXT_LOCAL_TIME_H_
