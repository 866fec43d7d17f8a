// Movies (movie.cpp), drawn by the image module. Never included outside platform/.
#pragma once

#include <vector>

struct SDL_Texture;

namespace kit {

struct Movie;
Movie* OpenMovie(std::vector<unsigned char> bytes);  // nullptr when not a playable MP4
void CloseMovie(Movie* movie);
SDL_Texture* MovieFrame(Movie* movie);  // the current frame, updated to the kit clock
void MovieSize(const Movie* movie, int* width, int* height);

}  // namespace kit
